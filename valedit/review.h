// Alt-S: the save, then the review of every value still at 0.
#pragma once

#include "valedit/outline_view.h"

// Saves the values file (valedit/editor_save.h: asking first when the file
// changed on disk); when that worked and the tree is not empty, runs the
// review. A save that fails shows why on the status line, waits for a key
// and redraws the status line; a save declined redraws it too: Modified
// stays true and no review runs.
void SaveCommand(OutlineView& view);

// Walks through the leaves whose value is 0, option by option, with the
// value field open on each; puts back the current feature, column, option
// and mode at the end, with every level shown.
void ReviewZeroValues(OutlineView& view);

void ReviewCharKey(OutlineView& view);
void ReviewCommandKey(OutlineView& view);

// The next / previous leaf whose value for CurrentOption is 0, for the
// zero-value review; CurrentNode becomes null when there is none.
void NextZero(OutlineView& view);
void PreviousZero(OutlineView& view);
