// The 80x25 text screen in memory. Every write of the system lands here; the
// terminal back-end shows the grid, tests read it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text_type.h"

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

enum class CursorShape : std::uint8_t { Underline, Block, Hidden };

struct ScreenState {
  std::uint8_t Cells[ScreenRows][ScreenColumns];
  int CursorX;  // column, 1..80
  int CursorY;  // row, 1..25
  CursorShape Shape;
};

extern ScreenState Screen;

// Blank screen, cursor at (1, 1), underline cursor.
void ResetScreen();

void ClearScreen();                  // all blanks, cursor to (1, 1)
void ClearToEndOfRow();              // blanks from the cursor to column 80
void MoveCursor(int column, int row);  // clamped to the screen
int CursorColumn();
int CursorRow();
void WriteChar(std::uint8_t code);   // past column 80 wraps, past row 25 scrolls
void WriteText(const Text& text);
void WriteLineBreak();               // column 1 of the next row, scrolling at the bottom

// Writes the text from the cursor but never beyond column 80 of the cursor's
// row: the rest is dropped and the cursor stops after the last cell written
// (at most on column 80). For lines that must not wrap or scroll.
void WriteTextClipped(const Text& text);

// Row 1..25 as its 80 bytes, trailing blanks included.
std::string ScreenRowText(int row);
