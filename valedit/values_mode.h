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

void DrawValuesScreen(OutlineView& view);
void DrawOptionLine(const OutlineView& view);  // option CurrentOption, on row 2 x CurrentOption
void EditOptionValue(OutlineView& view);
void ValuesModeLoop(OutlineView& view);
void ValuesCharKey(OutlineView& view);
void ValuesCommandKey(OutlineView& view);

// CurrentNode moves to the nearest visible leaf above / below; it stays
// when there is none.
void PreviousLeaf(OutlineView& view);
void NextLeaf(OutlineView& view);

// CurrentOption moves by one, round from the last option to the first.
void PreviousOption(OutlineView& view);
void NextOption(OutlineView& view);
