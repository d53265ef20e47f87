// The ranked report on the screen: one line per option, best first.
#pragma once

// Clears the screen and writes the option at each rank position, best
// first, each line whole (a long one continues on the next row) and
// followed by an empty row: with names of up to 24 characters on rows 1, 3,
// 5, ... When the lines with their empty rows would not fit above the status
// line, the empty rows are left out; when even the lines alone do not fit,
// the screen scrolls as it does for any write. Then the final press-any-key
// pause, with the cursor at the start of the row after the list, where it
// stays when the program ends.
void ShowReport();
