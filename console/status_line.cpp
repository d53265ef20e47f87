#include "console/status_line.h"

#include <string>

#include "console/keys.h"
#include "model/text.h"
#include "platform/screen.h"

const Text PressAnyKeyHint = "  Press any key to continue...";
const Text YesNoSuffix = " (Y/N)";

namespace {
constexpr int StatusRow = ScreenRows;
}

// The run is left text, centre and right text laid out in shares of width
// (79 - centre) div 2. What would run past column 80 is cut there, so the
// status line never wraps or scrolls the screen.
void ShowStatusLine(const ScreenText& left, const ScreenText& centre, const ScreenText& right) {
  const int column = CursorColumn();
  const int row = CursorRow();
  const int share = (79 - static_cast<int>(centre.size())) / 2;
  const ScreenText run = CutCells(left + Spaces(share - static_cast<int>(left.size())) + centre +
                                      Spaces(share - static_cast<int>(right.size())) + right,
                                  ScreenColumns);
  MoveCursor(1, StatusRow);
  WriteCellsClipped(run);
  if (run.size() < static_cast<std::size_t>(ScreenColumns)) ClearToEndOfRow();
  MoveCursor(column, row);
}

void ClearStatusLine() {
  MoveCursor(1, StatusRow);
  ClearToEndOfRow();
}

void ShowMessage(const ScreenText& text) {
  ShowStatusLine("", text, "");
  WaitKey();
}

void ShowPressAnyKey(const ScreenText& text) { ShowMessage(CutCells(text + PressAnyKeyHint, MaxTextLength)); }

bool AskYesNo(int x, int y, const ScreenText& question) {
  const int column = CursorColumn();
  const int row = CursorRow();
  MoveCursor(x, y);
  WriteCellsClipped(question + YesNoSuffix);
  do {
    WaitKey();
    LastKey.CharCode = static_cast<std::uint8_t>(UpperCase(Text(1, static_cast<char>(LastKey.CharCode)))[0]);
  } while (LastKey.CharCode != 'N' && LastKey.CharCode != 'Y');
  MoveCursor(column, row);
  return LastKey.CharCode == 'Y';
}
