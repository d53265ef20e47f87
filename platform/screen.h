// The 80x25 text screen in memory. Every write of the system lands here; the
// terminal back-end shows the grid, tests read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_type.h"

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

enum class CursorShape : std::uint8_t { Underline, Block, Hidden };

// A cell that shows a character code page 437 lacks (only a file's name
// brings one): the character and up to two combining marks on it. A
// character two columns wide takes two cells, the second holding WideTail.
// Base 0: the cell shows the glyph of its byte.
struct ForeignGlyph {
  char32_t Base = 0;
  char32_t Marks[2] = {0, 0};
};
constexpr char32_t WideTail = 0xFFFFFFFF;

struct ScreenState {
  std::uint8_t Cells[ScreenRows][ScreenColumns];
  // What a cell shows instead of its byte; the byte is then '?', which is
  // what a terminal without UTF-8 shows.
  ForeignGlyph Foreign[ScreenRows][ScreenColumns];
  int CursorX;  // column, 1..80
  int CursorY;  // row, 1..25
  CursorShape Shape;
};

// A text laid out as cells: one byte of code page 437 a cell, and for the
// cells of a character code page 437 lacks, that character ('?' as its
// byte). Any Text converts to one without foreign cells.
struct ScreenText {
  Text Bytes;
  std::vector<ForeignGlyph> Foreign;  // empty, or one a byte of Bytes

  ScreenText() = default;
  ScreenText(Text bytes) : Bytes(std::move(bytes)) {}  // NOLINT: a text is a screen text
  ScreenText(const char* bytes) : Bytes(bytes) {}      // NOLINT
  std::size_t size() const { return Bytes.size(); }
};

ScreenText operator+(const ScreenText& left, const ScreenText& right);
// The first `count` cells (all when it has fewer).
ScreenText CutCells(const ScreenText& text, std::size_t count);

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
void WriteCellsClipped(const ScreenText& text);  // the same, with its foreign cells

// Row 1..25 as its 80 bytes, trailing blanks included.
std::string ScreenRowText(int row);

// Row 1..25 as the terminal shows it, in UTF-8: each cell's glyph, or its
// foreign character (a wide one once for its two cells).
std::string ScreenRowGlyphs(int row);
std::string ScreenRowGlyphs(const ScreenState& screen, int row);  // of a recorded screen
