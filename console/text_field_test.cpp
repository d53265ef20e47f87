/*
 * Drives EditText with key scripts and checks the row it draws, the cursor, the returned text and
 * the shared EditMode, LastKey and Loaded.Modified. Most tests go through the fixture's Edit,
 * which queues the script, runs the field and checks that no key is left over. A script must end
 * in a terminator, because the field reads keys until one comes. Tests that run several fields
 * reset the shared state between them, except where its carrying over is the point.
 */
#include "console/text_field.h"

#include <gtest/gtest.h>

#include "console/key_script_test.h"
#include "model/feature_tree.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/program_state.h"

namespace {

constexpr int LabelColumn = 1;
constexpr int FieldRow = 5;
const Text Label = "Name: ";
// The label's 6 characters fill columns 1 to 6, so the field starts in column 7; a longer label
// needs this changed too.
constexpr int FieldStart = 7;

const TerminatorSets EnterOrQuit{MakeCodeSet({Key::Enter}), MakeCodeSet({Key::AltQ})};

class TextFieldTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }

  // Runs the field on `text` with the keys of `script` and returns the text.
  Text Edit(Text text, int maximumLength, const std::string& script,
            const TerminatorSets& terminators = EnterOrQuit) {
    QueueScript(script);
    EditText(LabelColumn, FieldRow, Label, text, maximumLength, terminators);
    EXPECT_EQ(QueuedCodes(), 0) << "the field ended before the script did";
    return text;
  }

  static std::string FieldCells() { return Row(FieldRow).substr(FieldStart - 1); }
  static int CursorPosition() { return CursorColumn() - FieldStart + 1; }
};

struct EditCase {
  const char* Name;
  Text Start;
  int MaximumLength;
  const char* Keys;
  const char* Cells;  // the row from the field start, trailing blanks dropped
  int Position;       // of the cursor when the field ended
  CursorShape Shape;
  Text Result;
  bool Modified;
};

constexpr CursorShape U = CursorShape::Underline;
constexpr CursorShape B = CursorShape::Block;

// In the last case Ctrl-Right goes to position 10 of "abcdefgh ij" and two Dels take i and j. The
// text is then 9 long, so x at position 10 would extend it past the 8 cells and is dropped; the
// blank left at the end goes in the trim.
const EditCase EditCases[] = {
    {"blanks around a word are trimmed, no change", "  abc  ", 8, "{Enter}", "  abc  _", 1, U,
     "abc", false},
    {"typing into an empty field", "", 8, "ab{Enter}", "ab______", 3, U, "ab", true},
    {"a blank typed at the end is gone", "ab", 8, "{End} {Enter}", "ab _____", 4, U, "ab",
     false},
    {"insert in the middle", "ac", 8, "{Right}b{Enter}", "abc_____", 3, U, "abc", true},
    {"insert into a full field is ignored", "abcd", 4, "x{Enter}", "abcd", 1, U, "abcd", false},
    {"overwrite after Ins in a full field", "abcd", 4, "{Ins}xy{Enter}", "xycd", 3, B, "xycd",
     true},
    {"overwrite at the end extends the text", "ab", 8, "{Ins}{End}cd{Enter}", "abcd____", 5, B,
     "abcd", true},
    {"overwrite on the last cell keeps the cursor", "abcd", 4, "{Ins}{End}yz{Enter}", "abcz", 4,
     B, "abcz", true},
    {"Ins twice is insert again", "ab", 8, "{Ins}{Ins}x{Enter}", "xab_____", 2, U, "xab", true},
    {"End on a short text, then typing on the last cell", "abcdefg", 8, "{End}xy{Enter}",
     "abcdefgx", 8, U, "abcdefgx", true},
    {"End on a full text is the last character", "abcd", 4, "{End}{Enter}", "abcd", 4, U, "abcd",
     false},
    {"Right stops after the text", "ab", 8, "{Right}{Right}{Right}{Right}{Enter}", "ab______", 3,
     U, "ab", false},
    {"Right stops at the last cell", "ab", 3, "{Right}{Right}{Right}{Enter}", "ab_", 3, U, "ab",
     false},
    {"Home", "abc", 8, "{End}{Home}X{Enter}", "Xabc____", 2, U, "Xabc", true},
    {"Backspace and Left at position 1 do nothing", "ab", 8, "{BS}{Left}{Enter}", "ab______", 1,
     U, "ab", false},
    {"Backspace removes left of the cursor", "abc", 8, "{End}{Left}{BS}{Enter}", "ac______", 2,
     U, "ac", true},
    {"Del removes under the cursor", "abcd", 8, "{Right}{Del}{Enter}", "acd_____", 2, U, "acd",
     true},
    {"Ctrl-G is Del", "abcd", 8, "{CtrlG}{Enter}", "bcd_____", 1, U, "bcd", true},
    {"Del after the text removes nothing", "ab", 8, "{End}{Del}{Enter}", "ab______", 3, U, "ab",
     false},
    {"a control code goes into the text", "", 8, "a{Ctrl1}{Enter}", "a\x01______", 3, U,
     "a\x01", true},
    {"other extended keys are ignored", "ab", 8, "{PgDn}{Enter}", "ab______", 1, U, "ab", false},
    // A text longer than the field is shown whole and cannot grow.
    {"long text: End stops at the field's end, no insert", "abcdefghij", 8, "{End}{Right}x{Enter}",
     "abcdefghij", 8, U, "abcdefghij", false},
    {"long text: overwrite", "abcdefghij", 8, "{Ins}Z{Enter}", "Zbcdefghij", 2, B, "Zbcdefghij",
     true},
    {"long text: Del pulls the rest left", "abcdefghij", 8, "{Del}{Enter}", "bcdefghij_", 1, U,
     "bcdefghij", true},
    {"long text: Ctrl-Right reaches a word beyond the field", "abcdefgh ij", 8,
     "{CtrlRight}{Enter}", "abcdefgh ij", 10, U, "abcdefgh ij", false},
    {"long text: Del beyond the field clears the cell left behind", "abcdefgh ij", 8,
     "{CtrlRight}{Del}{Enter}", "abcdefgh j_", 10, U, "abcdefgh j", true},
    {"long text: nothing is typed after the text beyond the field", "abcdefgh ij", 8,
     "{CtrlRight}{Del}{Del}{Ins}x{Enter}", "abcdefgh __", 10, B, "abcdefgh", true},
};

TEST_F(TextFieldTest, KeysEditTheTextAndTheField) {
  for (const EditCase& c : EditCases) {
    SCOPED_TRACE(c.Name);
    // SetUp ran once for the whole table, so Modified, raised by one case, would still be up in
    // the next without this.
    ResetSharedState();
    const Text result = Edit(c.Start, c.MaximumLength, c.Keys);
    EXPECT_EQ(Row(FieldRow).substr(0, FieldStart - 1), Label);
    // EditText trims after its last write and does not redraw, so Cells can show blanks that
    // Result lacks: "ab _____" on the screen against "ab" returned.
    EXPECT_EQ(FieldCells(), c.Cells);
    EXPECT_EQ(CursorPosition(), c.Position);
    EXPECT_EQ(CursorRow(), FieldRow);
    EXPECT_EQ(Screen.Shape, c.Shape);
    EXPECT_EQ(result, c.Result);
    // Start and result are compared trimmed, so the first case turns "  abc  " into "abc" and
    // leaves Modified false.
    EXPECT_EQ(Loaded.Modified, c.Modified);
    EXPECT_EQ(LastKey.CharCode, Key::Enter);
  }
}

// Positions count from 1, so in "ab cd" the blank is 3 and c is 4. From 5, Ctrl-Left runs back to
// the blank at 3 and steps forward to 4; from 4 it skips the blank first and reaches 1.
TEST_F(TextFieldTest, WordMoves) {
  struct Case {
    Text Start;
    const char* Keys;
    int Position;
  } cases[] = {
      {"ab cd", "{End}{Left}{CtrlLeft}{Enter}", 4},         // from 5
      {"ab cd", "{End}{Left}{Left}{CtrlLeft}{Enter}", 1},   // from 4
      {"ab cd", "{End}{CtrlLeft}{Enter}", 4},               // from 6, after the text
      {"ab cd", "{CtrlRight}{Enter}", 4},                   // from 1
      {"ab cd", "{CtrlRight}{CtrlRight}{Enter}", 4},        // no word follows
      {"ab cd", "{Right}{Right}{CtrlLeft}{Enter}", 1},      // from the blank
      {"ab  ", "{CtrlRight}{Enter}", 4},                    // stops on the last blank
      {"", "{CtrlLeft}{CtrlRight}{Enter}", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Start) + " " + c.Keys);
    ResetSharedState();
    Edit(c.Start, 8, c.Keys);
    EXPECT_EQ(CursorPosition(), c.Position);
  }
}

TEST_F(TextFieldTest, ATerminatorOnlyEndsTheField) {
  const TerminatorSets withLeft{MakeCodeSet({Key::Enter}), MakeCodeSet({Key::Left, Key::Up})};
  // Left is a terminator here, so it must not move the cursor as well: 4 is one past the three
  // letters, and a handled Left would give 3.
  EXPECT_EQ(Edit("abc", 8, "{End}{Left}", withLeft), "abc");
  EXPECT_EQ(LastKey.ScanCode, Key::Left);
  EXPECT_EQ(CursorPosition(), 4);  // where End put it

  ResetSharedState();
  EXPECT_EQ(Edit("abc", 8, "x{Up}", withLeft), "xabc");
  EXPECT_EQ(LastKey.ScanCode, Key::Up);

  ResetSharedState();  // without 16 in the scan codes Alt-Q is an ignored key
  EXPECT_EQ(Edit("abc", 8, "{AltQ}x{Enter}", withLeft), "xabc");
}

TEST_F(TextFieldTest, AltQEndsAndTheTrimmedTextIsStored) {
  // The x goes before the leading blank, which is then inside the text and survives the trim; the
  // trailing one does not.
  EXPECT_EQ(Edit(" ab ", 8, "{Home}x{AltQ}"), "x ab");
  EXPECT_TRUE(IsQuitKey());
  EXPECT_TRUE(Loaded.Modified);
}

TEST_F(TextFieldTest, ModifiedIsNeverLowered) {
  Loaded.Modified = true;
  Edit("ab", 8, "{Enter}");
  EXPECT_TRUE(Loaded.Modified);
}

TEST_F(TextFieldTest, EveryFieldStartsInInsertMode) {
  Edit("ab", 8, "{Ins}{Enter}");
  EXPECT_EQ(EditMode, FieldEditMode::Overwrite);  // the mode outlives the field
  EXPECT_EQ(Screen.Shape, CursorShape::Block);
  // Capturing starts here, so Screens[0] is the second field's first key wait. The shared state is
  // not reset in between, so Overwrite and the Block cursor are still in force when that field
  // begins.
  CaptureKeyWaitScreens();
  EXPECT_EQ(Edit("ab", 8, "x{Enter}"), "xab");
  EXPECT_EQ(KeyWaitScreens.Screens[0].Shape, CursorShape::Underline);
  EXPECT_EQ(EditMode, FieldEditMode::Insert);
}

TEST_F(TextFieldTest, LabelAndFieldStartWhereTheCallerSays) {
  QueueScript("{Enter}");
  Text text = "ab";
  EditText(30, 12, "", text, 3, EnterOrQuit);
  EXPECT_EQ(Row(12), std::string(29, ' ') + "ab_");
  EXPECT_EQ(CursorColumn(), 30);
  EXPECT_EQ(CursorRow(), 12);
}

// Cells left of the cursor are written once, at the start: a marker put into
// one of them between two keys must survive the edits that follow.
TEST_F(TextFieldTest, AnEditRewritesOnlyFromTheCursorOn) {
  // Static, so that the lambda can use it without a capture; it outlives the test, hence the reset
  // below.
  static int keysTaken;
  keysTaken = 0;
  KeyWaitScreens.AtKey = [] {
    // Acts on the third key read, that of x, when the two Rights have put the cursor on position
    // 3.
    if (keysTaken++ == 2) Screen.Cells[FieldRow - 1][FieldStart - 1] = '#';  // position 1
  };
  // Right, Right, then insert, Del and Backspace at position 3 and 4.
  EXPECT_EQ(Edit("abcde", 8, "{Right}{Right}x{Del}{BS}{Enter}"), "abde");
  // The text goes abcde, abxcde, abxde, abde; a write from position 1 would have put an a back
  // over the mark.
  EXPECT_EQ(FieldCells(), "#bde____");
  EXPECT_EQ(CursorPosition(), 3);
}

// A field that would run past column 80 is cut there: nothing wraps onto the
// next row and the screen does not scroll.
TEST_F(TextFieldTest, AFieldNeverPassesColumn80) {
  MoveCursor(1, 25);
  WriteText("status");
  MoveCursor(1, 24);
  WriteText("below");
  QueueScript("xyz{End}{Enter}");
  Text text = "abcd";
  // The label takes columns 70 to 75, so only 5 of the 8 cells fit, in 76 to 80.
  EditText(70, 24, "Name: ", text, 8, EnterOrQuit);
  EXPECT_EQ(text, "xyzabcd");
  EXPECT_EQ(Row(24), "below" + std::string(64, ' ') + "Name: xyzab");
  EXPECT_EQ(Row(25), "status");
  // End puts the position at 8, which would be column 83, and the cursor is held at 80.
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 24);
}

}  // namespace
