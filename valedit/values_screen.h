// Values mode's screen: every option of one leaf with its value, the value
// field of the current option, and the moves between options and leaves
// that values mode and the zero-value review share.
#pragma once

#include "valedit/outline_view.h"

void DrawValuesScreen(OutlineView& view);
void DrawOptionLine(const OutlineView& view);  // option CurrentOption, on row 2 x CurrentOption
void EditOptionValue(OutlineView& view);

// CurrentNode moves to the nearest visible leaf above / below; it stays
// when there is none.
void PreviousLeaf(OutlineView& view);
void NextLeaf(OutlineView& view);

// CurrentOption moves by one, round from the last option to the first.
void PreviousOption(OutlineView& view);
void NextOption(OutlineView& view);
