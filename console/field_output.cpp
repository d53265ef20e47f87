/*
 * Clips labels and field contents to a single screen row.
 */
#include "console/field_output.h"

#include "platform/screen.h"

void WriteInRow(int column, int row, const Text& text) {
  const int size = static_cast<int>(text.size());
  // Column -1 skips 2 characters, so the third one lands on column 1.
  const int skipped = column < 1 ? 1 - column : 0;
  if (column > ScreenColumns || skipped >= size) return;
  MoveCursor(column + skipped, row);
  WriteTextClipped(text.substr(skipped));
}

int WriteLabel(int x, int y, const Text& label) {
  MoveCursor(x, y);
  WriteInRow(x, y, label);
  return x + static_cast<int>(label.size());
}
