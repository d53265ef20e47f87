// Choosing the option the outline shows, and values mode: every option of
// one leaf on one screen.
#pragma once

#include "valedit/outline_view.h"

// Alt-O: lists the options and asks for the number of the one to show.
void ChooseOption(OutlineView& view);

// Alt-V in the outline: values mode on the current leaf, until Alt-U or the
// quit key; the outline is drawn again afterwards. Nothing happens on an
// inner feature, or when there are no options to show.
void EnterValuesMode(OutlineView& view);

void ValuesModeLoop(OutlineView& view);
void ValuesCharKey(OutlineView& view);
void ValuesCommandKey(OutlineView& view);
