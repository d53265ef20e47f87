// Writing of the two input fields: a field never passes column 80 of its row.
#pragma once

#include "platform/text_type.h"

// Writes the text from (column, row) on, dropping the characters that fall
// left of column 1 or right of column 80: nothing wraps onto the next row and
// the screen never scrolls. The cursor is left somewhere on the row; callers
// move it afterwards.
void WriteInRow(int column, int row, const Text& text);

// The column just right of a label written at (x, y).
int WriteLabel(int x, int y, const Text& label);
