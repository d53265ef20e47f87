// The outline's keys: the dispatch of character and extended keys, and the
// commands that move through the outline.
#pragma once

#include "valedit/outline_view.h"

// Carry out the key in LastKey; a key without a command does nothing (the
// quit key is left for the loop to end on).
void OutlineCharKey(OutlineView& view);
void OutlineCommandKey(OutlineView& view);

void LineUp(OutlineView& view);
void LineDown(OutlineView& view);
void PageUp(OutlineView& view);
void PageDown(OutlineView& view);
void PreviousColumn(OutlineView& view);
void NextColumn(OutlineView& view);
void Expand(OutlineView& view);
void Collapse(OutlineView& view);
void AskLineSpacing(OutlineView& view);
void FindFeature(OutlineView& view);
