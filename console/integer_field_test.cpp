/*
 * Drives the integer field with scripted keys and checks what it leaves on the screen, in the
 * variable and in the shared state. Edit queues a script, runs the field on row 7 and returns the
 * value; most tests then read the field's cells and the cursor relative to the field's start. The
 * shared state must be reset before each independent entry, because the change flag, the edit mode
 * and the screen outlive a call. The conversion of texts is tested directly at the end, without a
 * field.
 */
#include "console/integer_field.h"

#include <gtest/gtest.h>

#include "console/key_script_test.h"
#include "console/text_field.h"
#include "model/feature_tree.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/program_state.h"

namespace {

constexpr int FieldRow = 7;
const Text Label = "Value: ";
// The label takes columns 1 to 7, so this must change along with its length.
constexpr int FieldStart = 8;

// The first set holds character codes and the second scan codes, the way extended keys such as
// Alt-Q arrive.
const TerminatorSets EnterOrQuit{MakeCodeSet({Key::Enter}), MakeCodeSet({Key::AltQ})};

class IntegerFieldTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }

  // The value is a copy that EditInteger changes through its reference, so the caller gets the
  // result only from the return. Keys left in the queue mean that a terminator was accepted
  // earlier than the script intended.
  std::int16_t Edit(std::int16_t value, int width, std::int16_t minimum, std::int16_t maximum,
                    const std::string& script, const TerminatorSets& terminators = EnterOrQuit) {
    QueueScript(script);
    EditInteger(1, FieldRow, Label, value, width, minimum, maximum, terminators);
    EXPECT_EQ(QueuedCodes(), 0) << "the field ended before the script did";
    return value;
  }

  static std::string FieldCells() { return Row(FieldRow).substr(FieldStart - 1); }
  // Column 8 is cell 1 and column 11 is cell 4, the last cell of a field four wide.
  static int CursorCell() { return CursorColumn() - FieldStart + 1; }
};

// One script with the state expected after its last key. Cells and Cell describe the entry that
// was accepted, not an earlier refused one.
struct EditCase {
  const char* Name;
  std::int16_t Start;
  int Width;
  std::int16_t Minimum, Maximum;
  const char* Keys;
  const char* Cells;
  int Cell;  // of the cursor in the field, from 1
  CursorShape Shape;
  std::int16_t Result;
  bool Modified;
};

constexpr CursorShape U = CursorShape::Underline;
constexpr CursorShape B = CursorShape::Block;

// The cursor's cell is width - length + position. For 50 in four cells, two Lefts bring the
// position to 0; the inserted 1 makes "150" at position 1, so the cell is 4 - 3 + 1 = 2. In
// overwrite mode a 9 put before "25" gives position 2 and cell 4 - 3 + 2 = 3.
const EditCase EditCases[] = {
    {"digits push the number left", 0, 4, 0, 100, "50{Enter}", "__50", 4, U, 50, true},
    {"Enter at once on 0", 0, 4, 0, 100, "{Enter}", "____", 4, U, 0, false},
    {"a negative value", -5, 4, -10, 10, "{Enter}", "__-5", 4, U, -5, false},
    {"Backspace on the last digit does nothing", 50, 4, 0, 100, "{BS}{Enter}", "__50", 4, U, 50,
     false},
    {"Backspace removes right of the cursor", 123, 4, 0, 999, "{Left}{BS}{Enter}", "__12", 4, U,
     12, true},
    {"Del leaves the digit on its left under the cursor", 50, 4, 0, 100, "{Del}{Enter}", "___5",
     4, U, 5, true},
    {"Ctrl-G is Del", 50, 4, 0, 100, "{CtrlG}{Enter}", "___5", 4, U, 5, true},
    {"Del on the free cell does nothing", 5, 4, 0, 100, "{Left}{Del}{Enter}", "___5", 3, U, 5,
     false},
    {"insert on the free cell left of the number", 50, 4, 0, 999, "{Left}{Left}1{Enter}", "_150",
     2, U, 150, true},
    {"insert into a full field is ignored", 1000, 4, 0, 9999, "5{Enter}", "1000", 4, U, 1000,
     false},
    {"Left stops at the free cell", 5, 4, 0, 100, "{Left}{Left}{Enter}", "___5", 3, U, 5, false},
    {"Left stops on the first digit of a full field", 1234, 4, 0, 9999, "{End}{Left}{Enter}",
     "1234", 1, U, 1234, false},
    {"Right stops on the last digit", 12, 4, 0, 100, "{Left}{Right}{Right}{Enter}", "__12", 4, U,
     12, false},
    {"Home goes to the last cell", 123, 4, 0, 999, "{End}{Home}{Enter}", "_123", 4, U, 123,
     false},
    {"End goes to the free cell left of the number", 100, 4, 0, 100, "{End}{Enter}", "_100", 1, U,
     100, false},
    {"End on an empty field is the last cell", 0, 4, 0, 100, "{End}{Enter}", "____", 4, U, 0,
     false},
    {"End on a full field is the first digit", 1000, 4, 0, 9999, "{End}{Enter}", "1000", 1, U,
     1000, false},
    {"overwrite on the free cell puts the digit in front", 25, 4, 0, 999, "{Ins}{End}9{Enter}",
     "_925", 3, B, 925, true},
    {"overwrite inside the number moves right", 123, 4, 0, 999, "{Ins}{Left}{Left}45{Enter}",
     "_453", 4, B, 453, true},
    {"overwrite on the last digit stays on it", 25, 4, 0, 100, "{Ins}78{Enter}", "__28", 4, B, 28,
     true},
    {"overwrite in an empty field replaces the last cell", 0, 4, 0, 100, "{Ins}123{Enter}",
     "___3", 4, B, 3, true},
    {"hexadecimal entry", 0, 4, 0, 100, "$1f{Enter}", "_$1f", 4, U, 31, true},
    // The change test compares texts, not numbers.
    {"050 for 50 is a change", 50, 4, 0, 100, "{Left}{Left}0{Enter}", "_050", 2, U, 50, true},
    {"+7 for 7 is a change", 7, 4, 0, 100, "{Left}+{Enter}", "__+7", 3, U, 7, true},
    {"a 0 typed into an empty field is a change", 0, 4, 0, 100, "0{Enter}", "___0", 4, U, 0,
     true},
    {"retyping the same digits is no change", 50, 4, 0, 100, "{Del}{Del}50{Enter}", "__50", 4, U,
     50, false},
    {"a value too wide for the field becomes 0", 10, 1, 0, 9, "{Enter}", "_", 1, U, 0, false},
    {"a refused number too long for a wide field comes back empty", 0, 5, 0, 100,
     "$8000{Enter}1{Enter}", "____1", 5, U, 1, true},
    {"a refused 1x comes back empty", 0, 4, 0, 100, "1x{Enter}5{Enter}", "___5", 4, U, 5, true},
    {"a refused 150 comes back as 150", 0, 4, 0, 100, "150{Enter}{Del}{Enter}", "__15", 4, U, 15,
     true},
};

TEST_F(IntegerFieldTest, KeysEditTheNumberAndTheField) {
  for (const EditCase& c : EditCases) {
    SCOPED_TRACE(c.Name);
    // The field raises Modified but never lowers it, so without this reset one changed entry would
    // spoil each later case that expects false.
    ResetSharedState();
    const std::int16_t result = Edit(c.Start, c.Width, c.Minimum, c.Maximum, c.Keys);
    EXPECT_EQ(Row(FieldRow).substr(0, FieldStart - 1), Label);
    EXPECT_EQ(FieldCells(), c.Cells);
    EXPECT_EQ(CursorCell(), c.Cell);
    EXPECT_EQ(CursorRow(), FieldRow);
    EXPECT_EQ(Screen.Shape, c.Shape);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(Loaded.Modified, c.Modified);
    EXPECT_EQ(LastKey.CharCode, Key::Enter);
  }
}

// What the field shows when the user is sent back, read at the key after the
// refused entry.
TEST_F(IntegerFieldTest, ARefusedEntryShowsTheVariablesNewValue) {
  // Capturing has to start before the edit, since the screens of refused entries are gone when it
  // returns. Screens are numbered by key from 0: Del is key 4 and turns 150 into 15, then 1 and x
  // make "151x", whose Enter is key 7.
  CaptureKeyWaitScreens();
  EXPECT_EQ(Edit(0, 4, 0, 100, "150{Enter}{Del}1x{Enter}7{Enter}"), 7);
  EXPECT_EQ(RowAtKey(4, FieldRow), "Value: _150");  // the key after the first Enter
  EXPECT_EQ(CursorCell(), 4);
  EXPECT_EQ(RowAtKey(8, FieldRow), "Value: ____");  // after "151x" failed to convert
}

// An empty entry counts as 0, which is below the minimum of 1, and so does a typed 0. Both
// terminators are refused until the 7 comes, and each refusal shows "_" again because 0 has no
// text.
TEST_F(IntegerFieldTest, ASingleDigitFieldCannotBeLeftWithoutADigitInRange) {
  CaptureKeyWaitScreens();
  EXPECT_EQ(Edit(0, 1, 1, 9, "{Enter}0{Enter}{AltQ}{Del}{AltQ}7{AltQ}"), 7);
  EXPECT_TRUE(IsQuitKey());
  for (int key : {1, 3, 4, 5}) EXPECT_EQ(RowAtKey(key, FieldRow), "Value: _") << key;
  EXPECT_EQ(RowAtKey(2, FieldRow), "Value: 0");
  EXPECT_EQ(FieldCells(), "7");
  EXPECT_EQ(CursorCell(), 1);
}

// Terminators are tested before the editing keys, so Left ends the field here without moving the
// cursor from cell 4.
TEST_F(IntegerFieldTest, ATerminatorOnlyEndsTheField) {
  const TerminatorSets withLeft{MakeCodeSet({Key::Enter}), MakeCodeSet({Key::Left})};
  EXPECT_EQ(Edit(12, 4, 0, 100, "{Left}", withLeft), 12);
  EXPECT_EQ(LastKey.ScanCode, Key::Left);
  EXPECT_EQ(CursorCell(), 4);
  ResetSharedState();  // without 16 in the scan codes Alt-Q is an ignored key
  EXPECT_EQ(Edit(12, 4, 0, 999, "{AltQ}3{Enter}", withLeft), 123);
}

TEST_F(IntegerFieldTest, ModifiedIsNeverLoweredAndEveryFieldStartsInInsertMode) {
  Loaded.Modified = true;
  EditMode = FieldEditMode::Overwrite;
  // Insert mode puts the 1 right of the 5; overwrite mode would have replaced it and returned 1.
  EXPECT_EQ(Edit(5, 4, 0, 100, "1{Enter}"), 51);  // inserted, not overwritten
  EXPECT_TRUE(Loaded.Modified);
  EXPECT_EQ(Screen.Shape, CursorShape::Underline);
}

// The label fills columns 75 to 79 and leaves only column 80 for the field. The entry "__12" shows
// just its first cell, yet the value is complete. The text on the row below would be damaged if
// anything wrapped.
TEST_F(IntegerFieldTest, AFieldNeverPassesColumn80) {
  MoveCursor(1, FieldRow + 1);
  WriteText("below");
  QueueScript("12{Enter}");
  std::int16_t value = 0;
  EditInteger(75, FieldRow, "Val: ", value, 4, 0, 100, EnterOrQuit);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(Row(FieldRow), std::string(74, ' ') + "Val: _");
  EXPECT_EQ(Row(FieldRow + 1), "below");
  EXPECT_EQ(CursorColumn(), 80);
}

// Only the low 16 bits count: 70000 - 65536 = 4464, and $FFFF reads as -1. Blanks may lead but not
// follow, and the sign must come before the "$".
TEST(ConvertIntegerTest, Texts) {
  struct Case {
    Text Input;
    bool Converts;
    std::int16_t Value;
  } cases[] = {
      {"12", true, 12},      {"  12", true, 12},     {"-5", true, -5},
      {"+7", true, 7},       {"$ff", true, 255},     {"$FFFF", true, -1},
      {"-$10", true, -16},   {"70000", true, 4464},  {"007", true, 7},
      {"$", false, 0},       {"", false, 0},         {"   ", false, 0},
      {"1x", false, 0},      {"12 ", false, 0},      {"- 5", false, 0},
      {"+", false, 0},       {"$g", false, 0},       {"ff", false, 0},
      {"$-5", false, 0},     {"1$5", false, 0},      {"--5", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, which proves that a failed conversion also writes its 0.
    std::int16_t value = 99;
    EXPECT_EQ(ConvertInteger(c.Input, value), c.Converts) << '"' << c.Input << '"';
    EXPECT_EQ(value, c.Value) << '"' << c.Input << '"';
  }
}

}  // namespace
