#include "platform/screen.h"

#include <algorithm>
#include <cstring>

ScreenState Screen;

namespace {

void BlankRow(int rowIndex) { std::memset(Screen.Cells[rowIndex], ' ', ScreenColumns); }

void ScrollUp() {
  std::memmove(Screen.Cells[0], Screen.Cells[1], (ScreenRows - 1) * ScreenColumns);
  BlankRow(ScreenRows - 1);
}

void AdvanceRow() {
  if (Screen.CursorY < ScreenRows) {
    ++Screen.CursorY;
  } else {
    ScrollUp();
  }
}

}  // namespace

void ResetScreen() {
  ClearScreen();
  Screen.Shape = CursorShape::Underline;
}

void ClearScreen() {
  std::memset(Screen.Cells, ' ', sizeof Screen.Cells);
  Screen.CursorX = 1;
  Screen.CursorY = 1;
}

void ClearToEndOfRow() {
  std::uint8_t* row = Screen.Cells[Screen.CursorY - 1];
  std::memset(row + Screen.CursorX - 1, ' ', ScreenColumns - Screen.CursorX + 1);
}

void MoveCursor(int column, int row) {
  Screen.CursorX = std::clamp(column, 1, ScreenColumns);
  Screen.CursorY = std::clamp(row, 1, ScreenRows);
}

int CursorColumn() { return Screen.CursorX; }
int CursorRow() { return Screen.CursorY; }

void WriteChar(std::uint8_t code) {
  Screen.Cells[Screen.CursorY - 1][Screen.CursorX - 1] = code;
  if (Screen.CursorX < ScreenColumns) {
    ++Screen.CursorX;
  } else {
    Screen.CursorX = 1;
    AdvanceRow();
  }
}

void WriteText(const Text& text) {
  for (unsigned char c : text) WriteChar(c);
}

void WriteTextClipped(const Text& text) {
  const int room = ScreenColumns - Screen.CursorX + 1;
  const int count = std::min<int>(room, static_cast<int>(text.size()));
  std::memcpy(&Screen.Cells[Screen.CursorY - 1][Screen.CursorX - 1], text.data(), count);
  Screen.CursorX = std::min(Screen.CursorX + count, ScreenColumns);
}

void WriteLineBreak() {
  Screen.CursorX = 1;
  AdvanceRow();
}

std::string ScreenRowText(int row) {
  const std::uint8_t* cells = Screen.Cells[row - 1];
  return std::string(reinterpret_cast<const char*>(cells), ScreenColumns);
}
