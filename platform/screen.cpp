/*
 * Keeps an 80 by 25 grid as two parallel layers, a byte per cell and an optional foreign glyph
 * that is shown instead of it. Writes go through the cursor, which counts from 1 while the arrays
 * count from 0. Wrapping writes end in AdvanceRow, which scrolls at the bottom, while clipped ones
 * stay in their row. Whatever overwrites part of a row first calls SplitWideAround, so that no
 * half of a wide character is left alone, and then updates both layers.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

// Static storage starts the cursor at 0, outside its range from 1, so ClearScreen, ResetScreen or
// MoveCursor must run before the first write.
ScreenState Screen;

namespace {

void ClearForeign(int rowIndex, int firstColumnIndex, int count) {
  std::fill_n(&Screen.Foreign[rowIndex][firstColumnIndex], count, ForeignGlyph{});
}

bool IsWideBase(const ForeignGlyph* row, int columnIndex) {
  return row[columnIndex].Base != 0 && row[columnIndex].Base != WideTail &&
         columnIndex + 1 < ScreenColumns && row[columnIndex + 1].Base == WideTail;
}

// Cells `first` to `first + count - 1` are about to be overwritten: a wide
// character of which they take one half only loses the other half too, which
// then shows its byte.
void SplitWideAround(int rowIndex, int first, int count) {
  // This must run before the cells change, because it reads the old glyphs to find the halves.
  // Only the neighbours outside the range are reset here; the caller overwrites the range itself.
  ForeignGlyph* row = Screen.Foreign[rowIndex];
  if (count <= 0) return;
  if (row[first].Base == WideTail && first > 0) row[first - 1] = ForeignGlyph{};
  const int last = first + count - 1;
  if (IsWideBase(row, last)) row[last + 1] = ForeignGlyph{};
}

void BlankRow(int rowIndex) {
  std::memset(Screen.Cells[rowIndex], ' ', ScreenColumns);
  ClearForeign(rowIndex, 0, ScreenColumns);
}

void ScrollUp() {
  std::memmove(Screen.Cells[0], Screen.Cells[1], (ScreenRows - 1) * ScreenColumns);
  // Source and destination overlap; a forward copy is right because the rows move towards the
  // start.
  std::copy(&Screen.Foreign[1][0], &Screen.Foreign[ScreenRows - 1][0] + ScreenColumns,
            &Screen.Foreign[0][0]);
  BlankRow(ScreenRows - 1);
}

void AdvanceRow() {
  if (Screen.CursorY < ScreenRows) {
    ++Screen.CursorY;
  } else {
    ScrollUp();
  }
}

// Writes up to the end of the cursor's row; the cursor stops after the last
// cell written, at most on column 80.
void WriteClipped(const Text& bytes, const std::vector<ForeignGlyph>* foreign) {
  // The cursor's own cell counts: at column 76 there is room for 80 - 76 + 1 = 5 cells.
  const int room = ScreenColumns - Screen.CursorX + 1;
  const int count = std::min<int>(room, static_cast<int>(bytes.size()));
  const int rowIndex = Screen.CursorY - 1;
  const int columnIndex = Screen.CursorX - 1;
  SplitWideAround(rowIndex, columnIndex, count);
  std::memcpy(&Screen.Cells[rowIndex][columnIndex], bytes.data(), count);
  if (foreign != nullptr) {
    ForeignGlyph* row = Screen.Foreign[rowIndex];
    std::copy_n(foreign->begin(), count, row + columnIndex);
    const int last = columnIndex + count - 1;
    // A wide character whose second half found no room shows its byte.
    if (count > 0 && row[last].Base != 0 && row[last].Base != WideTail &&
        static_cast<std::size_t>(count) < foreign->size() && (*foreign)[count].Base == WideTail) {
      row[last] = ForeignGlyph{};
    }
    // A tail at the start of the text has no first half before it, so it falls back to its byte.
    if (count > 0 && row[columnIndex].Base == WideTail) row[columnIndex] = ForeignGlyph{};
  } else {
    ClearForeign(rowIndex, columnIndex, count);
  }
  // After a write that fills the row the cursor stays on column 80, so the next write replaces
  // that last cell.
  Screen.CursorX = std::min(Screen.CursorX + count, ScreenColumns);
}

}  // namespace

ScreenText operator+(const ScreenText& left, const ScreenText& right) {
  ScreenText joined;
  joined.Bytes = left.Bytes + right.Bytes;
  if (!left.Foreign.empty() || !right.Foreign.empty()) {
    joined.Foreign = left.Foreign;
    // An empty list stands for plain cells, so it is padded with default glyphs to keep the right
    // side's glyphs aligned with their bytes. The second resize does the same when only the left
    // side has glyphs.
    joined.Foreign.resize(left.size());
    joined.Foreign.insert(joined.Foreign.end(), right.Foreign.begin(), right.Foreign.end());
    joined.Foreign.resize(joined.size());
  }
  return joined;
}

ScreenText CutCells(const ScreenText& text, std::size_t count) {
  if (text.size() <= count) return text;
  ScreenText cut = text;
  cut.Bytes.resize(count);
  if (!cut.Foreign.empty()) cut.Foreign.resize(count);
  return cut;
}

void ResetScreen() {
  ClearScreen();
  // ClearScreen leaves the cursor's shape alone, so it is set here.
  Screen.Shape = CursorShape::Underline;
}

void ClearScreen() {
  for (int row = 0; row < ScreenRows; ++row) BlankRow(row);
  Screen.CursorX = 1;
  Screen.CursorY = 1;
}

void ClearToEndOfRow() {
  std::uint8_t* row = Screen.Cells[Screen.CursorY - 1];
  SplitWideAround(Screen.CursorY - 1, Screen.CursorX - 1, ScreenColumns - Screen.CursorX + 1);
  std::memset(row + Screen.CursorX - 1, ' ', ScreenColumns - Screen.CursorX + 1);
  ClearForeign(Screen.CursorY - 1, Screen.CursorX - 1, ScreenColumns - Screen.CursorX + 1);
}

void MoveCursor(int column, int row) {
  Screen.CursorX = std::clamp(column, 1, ScreenColumns);
  Screen.CursorY = std::clamp(row, 1, ScreenRows);
}

int CursorColumn() { return Screen.CursorX; }
int CursorRow() { return Screen.CursorY; }

// Wraps as soon as column 80 is filled, not at the next character: a write at column 80 of row 25
// scrolls at once and leaves the cursor at column 1 of row 25.
void WriteChar(std::uint8_t code) {
  SplitWideAround(Screen.CursorY - 1, Screen.CursorX - 1, 1);
  Screen.Cells[Screen.CursorY - 1][Screen.CursorX - 1] = code;
  Screen.Foreign[Screen.CursorY - 1][Screen.CursorX - 1] = ForeignGlyph{};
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

void WriteTextClipped(const Text& text) { WriteClipped(text, nullptr); }

void WriteCellsClipped(const ScreenText& text) {
  WriteClipped(text.Bytes, text.Foreign.empty() ? nullptr : &text.Foreign);
}

void WriteLineBreak() {
  Screen.CursorX = 1;
  AdvanceRow();
}

std::string ScreenRowText(int row) {
  const std::uint8_t* cells = Screen.Cells[row - 1];
  return std::string(reinterpret_cast<const char*>(cells), ScreenColumns);
}

std::string ScreenRowGlyphs(int row) { return ScreenRowGlyphs(Screen, row); }

std::string ScreenRowGlyphs(const ScreenState& screen, int row) {
  std::string glyphs;
  for (int column = 0; column < ScreenColumns; ++column) {
    const ForeignGlyph& foreign = screen.Foreign[row - 1][column];
    // A tail adds nothing, since its character was added with the cell before it. The result can
    // therefore hold fewer characters than the row has columns.
    if (foreign.Base == 0 || foreign.Base == WideTail) {
      if (foreign.Base == 0) glyphs += Utf8Of(GlyphOf(screen.Cells[row - 1][column]));
      continue;
    }
    glyphs += Utf8Of(foreign.Base);
    for (char32_t mark : foreign.Marks) {
      if (mark != 0) glyphs += Utf8Of(mark);
    }
  }
  return glyphs;
}
