/*
 * Checks the screen through its public functions: text is written at chosen positions, then rows
 * and cursor are read back. The first group covers wrapping, scrolling, clipping and clearing with
 * plain bytes, the second the foreign and wide characters laid over them.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "testing/program_state.h"

namespace {

// The grid is one global, so shared state is reset before each test.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
};

TEST_F(ScreenTest, WriteAdvancesAndWrapsPastColumn80) {
  MoveCursor(79, 3);
  WriteText("abc");
  EXPECT_EQ(ScreenRowText(3).substr(78), "ab");
  EXPECT_EQ(Row(4), "c");
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ScreenTest, WritingPastRow25ScrollsUp) {
  MoveCursor(1, 1);
  WriteText("top");
  // The x fills the last cell and scrolls at once, so it ends in row 24 and the y starts the new
  // row 25.
  MoveCursor(80, 25);
  WriteText("xy");
  EXPECT_EQ(Row(1), "");  // "top" scrolled away
  EXPECT_EQ(ScreenRowText(24).back(), 'x');
  EXPECT_EQ(Row(25), "y");
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ScreenTest, LineBreakOnLastRowScrolls) {
  MoveCursor(5, 25);
  WriteText("last");
  WriteLineBreak();
  EXPECT_EQ(Row(24), "    last");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ScreenTest, ClippedWriteStopsAtTheRightEdge) {
  // Columns 76 to 80 take five of the eight letters.
  MoveCursor(76, 10);
  WriteTextClipped("abcdefgh");
  EXPECT_EQ(ScreenRowText(10).substr(75), "abcde");
  EXPECT_EQ(Row(11), "");
  EXPECT_EQ(CursorRow(), 10);
  EXPECT_EQ(CursorColumn(), 80);
}

TEST_F(ScreenTest, ClearToEndOfRowKeepsWhatStandsLeftOfTheCursor) {
  MoveCursor(1, 2);
  WriteText("keep this");
  // Column 5 is the blank after "keep", so that blank and "this" are erased.
  MoveCursor(5, 2);
  ClearToEndOfRow();
  EXPECT_EQ(Row(2), "keep");
  EXPECT_EQ(CursorColumn(), 5);
}

TEST_F(ScreenTest, ClearScreenHomesTheCursor) {
  MoveCursor(40, 12);
  WriteText("x");
  ClearScreen();
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ScreenTest, CursorMovesAreClampedToTheScreen) {
  MoveCursor(0, 99);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

}  // namespace

namespace {

// Takes one base for each byte; 0 leaves a cell to its byte.
ScreenText Foreign(const Text& bytes, std::vector<char32_t> bases) {
  ScreenText text{bytes};
  for (char32_t base : bases) text.Foreign.push_back(ForeignGlyph{base, {0, 0}});
  return text;
}

// "Ž日x": one foreign cell, one wide character over two, one plain.
const ScreenText ZanWide = Foreign("???x", {U'Ž', U'日', WideTail, 0});

TEST_F(ScreenTest, ForeignCellsShowTheirCharactersUntilOverwritten) {
  MoveCursor(1, 2);
  WriteCellsClipped("-" + ZanWide + "-");
  EXPECT_EQ(Row(2), "-???x-");
  EXPECT_EQ(ScreenRowGlyphs(2), "-\xC5\xBD\xE6\x97\xA5x-" + std::string(74, ' '));  // -Ž日x-: 6 cells

  // Writing over the second half of the wide character takes the first
  // half with it; the foreign cell before it keeps its character.
  MoveCursor(4, 2);
  // Column 4 holds the tail, so column 3 falls back to its '?'. The 7 bytes compared are six
  // cells, one of them two bytes long in UTF-8.
  WriteChar('#');
  EXPECT_EQ(ScreenRowGlyphs(2).substr(0, 7), "-\xC5\xBD?#x-");

  // Scrolling carries the cells up; clearing ends them.
  MoveCursor(1, 25);
  WriteLineBreak();
  EXPECT_EQ(ScreenRowGlyphs(1).substr(0, 3), "-\xC5\xBD");
  MoveCursor(1, 1);
  ClearToEndOfRow();
  EXPECT_EQ(ScreenRowGlyphs(1), std::string(80, ' '));
}

TEST_F(ScreenTest, AWideCharacterWithoutRoomForItsSecondHalfShowsItsByte) {
  MoveCursor(79, 3);
  // The a takes column 79 and the wide base column 80; its tail is clipped, so the base is dropped
  // too.
  WriteCellsClipped("a" + Foreign("??", {U'日', WideTail}));
  EXPECT_EQ(ScreenRowText(3).substr(78), "a?");
  EXPECT_EQ(ScreenRowGlyphs(3).substr(78), "a?");
}

}  // namespace
