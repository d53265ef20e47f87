/*
 * Lays paragraphs out down the cleared screen, each one starting from the row the previous one
 * returned.
 */
#include "console/notice_screen.h"

#include "console/status_line.h"
#include "platform/screen.h"

namespace {

// Writes `text` from `row` on, broken between words; answers the row after it.
int WriteWrapped(const Text& text, int row) {
  std::size_t start = 0;
  // Stops after row 24 and drops the rest, so row 25 stays free for the status line.
  while (start < text.size() && row < ScreenRows) {
    std::size_t end = text.size();
    if (end - start > static_cast<std::size_t>(ScreenColumns)) {
      // A blank at start + 80 counts, so a row can fill all 80 columns; a longer word is cut
      // there.
      end = text.rfind(' ', start + ScreenColumns);
      if (end == Text::npos || end <= start) end = start + ScreenColumns;
    }
    MoveCursor(1, row++);
    WriteTextClipped(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ') ++start;
  }
  return row;
}

}  // namespace

int WriteNotice(const std::vector<Text>& paragraphs) {
  ClearScreen();
  int row = 1;
  for (const Text& paragraph : paragraphs) row = WriteWrapped(paragraph, row) + 1;
  return row;
}

void ShowNotice(const std::vector<Text>& paragraphs, const Text& status) {
  WriteNotice(paragraphs);
  ShowPressAnyKey(status);
  ClearScreen();
}
