/*
 * Checks the status line by what the screen rows, the cursor and LastKey hold after a call. Keys
 * for the calls that wait are queued beforehand, since nobody presses any during a test. Row drops
 * trailing blanks while ScreenRowText gives all 80 cells, so the layout tests use the second.
 */
#include "console/status_line.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/program_state.h"

namespace {

class StatusLineTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
};

// Fills row 25 with a marker so that clearing shows.
void MarkStatusRow() {
  MoveCursor(1, 25);
  for (int i = 0; i < 79; ++i) WriteChar('#');
}

TEST_F(StatusLineTest, LayoutRules) {
  struct Case {
    std::string Left;
    const char* Centre;
    const char* Right;
    std::string Expected;  // all 80 cells
  } cases[] = {
      // Empty centre: shares of 39, the right text ends at column 78.
      {"", "", "", std::string(80, ' ')},
      {"L", "", "R", "L" + std::string(76, ' ') + "R  "},
      // Odd centre (1): shares of 39, the right text ends at column 79.
      {"", "C", "R", std::string(39, ' ') + "C" + std::string(38, ' ') + "R "},
      // Even centre (2): shares of 38, ends at column 78.
      {"", "CC", "R", std::string(38, ' ') + "CC" + std::string(37, ' ') + "R  "},
      // A left text longer than its share pushes the rest to the right.
      {std::string(41, 'l'), "", "R",
       std::string(41, 'l') + std::string(38, ' ') + "R"},
  };
  for (const Case& c : cases) {
    // Marked anew for each case, so a cell the call fails to overwrite or clear shows as # in the
    // comparison.
    MarkStatusRow();
    ShowStatusLine(c.Left, c.Centre, c.Right);
    EXPECT_EQ(ScreenRowText(25), c.Expected) << "[" << c.Left << "|" << c.Centre << "|" << c.Right << "]";
  }
}

TEST_F(StatusLineTest, RunLongerThanTheRowIsCutAtColumn80) {
  MoveCursor(1, 24);
  WriteText("row 24 stays");
  // Both paddings come out negative, 39 - 70 and 39 - 45, and add no blanks; of the 115 characters
  // the first 80 remain, 70 n and 10 r.
  ShowStatusLine(std::string(70, 'n'), "", std::string(45, 'r'));
  EXPECT_EQ(ScreenRowText(25), std::string(70, 'n') + std::string(10, 'r'));
  EXPECT_EQ(Row(24), "row 24 stays");
}

TEST_F(StatusLineTest, CursorIsPutBackAndItsShapeUntouched) {
  MoveCursor(12, 7);
  Screen.Shape = CursorShape::Block;
  ShowStatusLine("a", "b", "c");
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 7);
  EXPECT_EQ(Screen.Shape, CursorShape::Block);
}

TEST_F(StatusLineTest, PressAnyKeyCentresTheJoinedMessage) {
  QueueKeys({Char(' '), Char(' ')});
  ShowPressAnyKey("Wecome Aboard!");  // 44 characters: share 17
  EXPECT_EQ(ScreenRowText(25).substr(17, 44), "Wecome Aboard!  Press any key to continue...");
  EXPECT_EQ(Row(25).size(), 61u);
  ShowPressAnyKey("");  // the hint alone: share 24
  EXPECT_EQ(ScreenRowText(25).substr(24, 30), PressAnyKeyHint);
  // The first message began in column 18, so blanks here show that it was overwritten.
  EXPECT_EQ(ScreenRowText(25).substr(0, 24), std::string(24, ' '));
}

TEST_F(StatusLineTest, MessageWaitsForAKeyAndStays) {
  QueueKeys({Ext(Key::AltQ)});
  ShowMessage("No options.");
  EXPECT_TRUE(IsQuitKey());
  // 11 characters give a share of (79 - 11) / 2 = 34.
  EXPECT_EQ(Row(25), std::string(34, ' ') + "No options.");
  EXPECT_EQ(Screen.Shape, CursorShape::Underline);
}

TEST_F(StatusLineTest, ClearStatusLineLeavesTheCursorReadyForAPrompt) {
  MarkStatusRow();
  ClearStatusLine();
  EXPECT_EQ(Row(25), "");
  // Unlike ShowStatusLine, the clearing does not put the cursor back where it was.
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(StatusLineTest, AskYesNoWaitsForYOrNInEitherCase) {
  MoveCursor(1, 25);
  WriteText("                              tail stays");
  MoveCursor(5, 6);
  // Only the last key answers: Enter, 27, the two extended keys and x each send the loop round
  // again, Alt-Q included.
  QueueKeys({Char(13), Char(27), Ext(Key::AltQ), Ext(Key::Up), Char('x'), Char('y')});
  EXPECT_TRUE(AskYesNo(1, 25, "Save JURY1.VAL"));
  EXPECT_EQ(LastKey.CharCode, 'Y');
  EXPECT_EQ(LastKey.ScanCode, 0);
  EXPECT_EQ(QueuedCodes(), 0);
  // The question with its suffix takes 20 cells and the row is not cleared first, so the text from
  // column 31 stays.
  EXPECT_EQ(Row(25), "Save JURY1.VAL (Y/N)          tail stays");
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 6);
  QueueKeys({Char('n')});
  EXPECT_FALSE(AskYesNo(1, 25, "Save JURY1.VAL"));
  EXPECT_EQ(LastKey.CharCode, 'N');
}

}  // namespace
