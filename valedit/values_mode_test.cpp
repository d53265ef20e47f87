#include "valedit/values_mode.h"

#include <gtest/gtest.h>

#include "valedit/editor_test.h"
#include "valedit/navigation.h"
#include "valedit/values_screen.h"

namespace {

class ValuesModeTest : public EditorTest {
 protected:
  static std::string OptionLine(const std::string& name, const std::string& value,
                                const std::string& text = "") {
    return name + std::string(24 - name.size(), '.') + std::string(4 - value.size(), '.') + value +
           (text.empty() ? "" : " " + text);
  }
  // The line of the option whose field is open: the field's "_" fill.
  static std::string FieldLine(const std::string& name, const std::string& value,
                               const std::string& text = "") {
    return name + std::string(24 - name.size(), '.') + std::string(4 - value.size(), '_') + value +
           (text.empty() ? "" : " " + text);
  }
  static void AltV(const char* leaf, int row) {
    View.CurrentNode = NodeNamed(leaf);
    View.CursorY = static_cast<std::int16_t>(row);
    PlaceCursorX(View);
    LastKey = {0, Key::AltV};
    OutlineCommandKey(View);
  }
};

TEST_F(ValuesModeTest, ChooseOptionListsTheOptionsAndAcceptsOnlyAValidNumber) {
  OpenView(FixtureFromOutline({"Red", "Green", "Blue"}, {"Price", "Size"}), {1, 2, 3, 4, 5, 6});
  Loaded.Modified = false;
  CaptureKeyWaitScreens();
  // 0 and 4 are refused, extended keys (Alt-Q included) do not end the field.
  QueueKeys({Char('0'), Char(Key::Enter), Char('4'), Char(Key::Enter), Ext(Key::AltQ),
             Ext(Key::Down), Ext(Key::Del), Char('3'), Char(Key::Enter)});
  LastKey = {0, Key::AltO};
  OutlineCommandKey(View);
  EXPECT_EQ(RowAtKey(0, 4), "     1: Red");
  EXPECT_EQ(RowAtKey(0, 6), "     2: Green");
  EXPECT_EQ(RowAtKey(0, 8), "     3: Blue");
  EXPECT_EQ(RowAtKey(0, 10), "");
  EXPECT_EQ(RowAtKey(0, 1), "");
  EXPECT_EQ(RowAtKey(0, 25), "Enter the Option Number: _");
  EXPECT_EQ(RowAtKey(4, 25), "Enter the Option Number: 4");  // shown again, refused
  EXPECT_EQ(Loaded.CurrentOption, 3);
  EXPECT_FALSE(Loaded.Modified);
  EXPECT_EQ(Row(1), "Price" + std::string(19, '.') + "   3");
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: Blue"));
}

TEST_F(ValuesModeTest, ChooseOptionWithoutOptionsShowsItsMessage) {
  OpenView(FixtureFromOutline({}, {"Price"}), {});
  CaptureKeyWaitScreens();
  QueueKeys({Char(' ')});
  LastKey = {0, Key::AltO};
  OutlineCommandKey(View);
  EXPECT_EQ(RowAtKey(0, 25), StatusRow("", "No options.  Create Option: Alt-C then Alt-O", ""));
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "No Options"));
  EXPECT_EQ(Loaded.CurrentOption, 1);
  // Values mode has nothing to show either.
  AltV("Price", 1);
  EXPECT_EQ(View.Mode, UpdateMode);
  EXPECT_EQ(Row(1), "Price" + std::string(19, '.'));
}

TEST_F(ValuesModeTest, ValuesScreenOfTheWorkedExample) {
  OpenView(PanelFixture(), PanelValues);
  const struct {
    const char* Leaf;
    int Row;
    int Option;
    std::string Option1, Option2, Notes;
  } cases[] = {
      {"Quality", 7, 1, FieldLine("A", "70", "x"), OptionLine("B", "0", "y"), ""},
      {"Upkeep", 5, 2, OptionLine("A", "40"), FieldLine("B", "90"), "per year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Leaf);
    Loaded.CurrentOption = static_cast<std::int16_t>(c.Option);
    CaptureKeyWaitScreens();
    QueueKeys({Ext(Key::AltU)});
    AltV(c.Leaf, c.Row);
    EXPECT_EQ(RowAtKey(0, 2), c.Option1);
    EXPECT_EQ(RowAtKey(0, 4), c.Option2);
    for (int row : {1, 3, 5, 6, 24}) EXPECT_EQ(RowAtKey(0, row), "") << row;
    EXPECT_EQ(RowAtKey(0, 25), StatusRow("Feature: " + std::string(c.Leaf), c.Notes, "Update Mode: Alt-U"));
    // The field is open on the current option's row, over columns 25 to 28.
    EXPECT_EQ(KeyWaitScreens.Screens[0].CursorY, 2 * c.Option);
    EXPECT_EQ(KeyWaitScreens.Screens[0].CursorX, 28);
    // Back in the outline, on the same leaf.
    EXPECT_EQ(View.Mode, UpdateMode);
    EXPECT_EQ(View.CurrentNode->Name, c.Leaf);
    EXPECT_EQ(Row(1), "Cost");
  }
}

// Tab and Enter move on round the options, Shift-Tab back; Up and Down go
// from leaf to leaf keeping the option; every value typed is stored first.
TEST_F(ValuesModeTest, KeysOfValuesMode) {
  OpenView(FixtureFromOutline({"A", "B", "C"}, {"First", "Group", "  Second", "Third"}),
           std::vector<std::int16_t>(9, 0));
  CaptureKeyWaitScreens();
  QueueTyped("1");
  QueueKeys({Char(Key::Tab)});  // First: A 1, on to B
  QueueTyped("2");
  QueueKeys({Char(Key::Enter)});  // B 2, on to C
  QueueTyped("3");
  QueueKeys({Char(Key::Tab)});  // C 3, round to A
  QueueKeys({Ext(Key::ShiftTab)});  // back round to C
  QueueKeys({Ext(Key::Up)});        // the first leaf: redrawn, nothing else
  QueueKeys({Ext(Key::Del)});       // C's 3 goes
  QueueTyped("45");
  QueueKeys({Ext(Key::Down)});  // stored; Group is passed over
  QueueTyped("6");
  QueueKeys({Ext(Key::Down), Ext(Key::Down)});  // Third; the last leaf stays
  QueueKeys({Ext(Key::PgDn), Ext(Key::AltF), Ext(Key::AltO)});  // end the field, nothing more
  QueueKeys({Ext(Key::AltU)});
  AltV("First", 1);
  const std::int16_t first[] = {1, 2, 45};
  for (int option = 1; option <= 3; ++option) {
    EXPECT_EQ((*NodeNamed("First")->Values)[option], first[option - 1]) << option;
  }
  EXPECT_EQ((*NodeNamed("Second")->Values)[3], 6);
  EXPECT_EQ((*NodeNamed("Third")->Values)[3], 0);
  EXPECT_TRUE(Loaded.Modified);
  // Key 8 is the first after Up on the first leaf: still there, with the
  // values stored so far drawn; then Second, Third, and Third again.
  const struct {
    int Key;
    const char* Leaf;
  } stops[] = {{8, "First"}, {12, "Second"}, {14, "Third"}, {15, "Third"}};
  for (const auto& stop : stops) {
    EXPECT_EQ(RowAtKey(stop.Key, 25),
              StatusRow("Feature: " + std::string(stop.Leaf), "", "Update Mode: Alt-U"))
        << stop.Key;
  }
  EXPECT_EQ(RowAtKey(8, 2), OptionLine("A", "1"));
  EXPECT_EQ(RowAtKey(8, 4), OptionLine("B", "2"));
  EXPECT_EQ(RowAtKey(8, 6), FieldLine("C", "3"));
  EXPECT_EQ(RowAtKey(13, 6), FieldLine("C", "6"));

  // The outline is back around the leaf last shown, on the cursor's row, with
  // the option last edited.
  EXPECT_EQ(View.CurrentNode->Name, "Third");
  EXPECT_EQ(View.TopNode->Name, "Third");
  EXPECT_EQ(View.CursorY, 1);
  EXPECT_EQ(Loaded.CurrentOption, 3);
  EXPECT_EQ(Row(1), "Third" + std::string(19, '.') + "   0");
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: C"));
}

TEST_F(ValuesModeTest, LeafMovesFollowTheVisibleDepth) {
  OpenView(FixtureFromOutline({"A"}, {"Top", "Group", "  Hidden", "Last"}), {0, 0, 0});
  Loaded.VisibleDepth = 1;
  const struct {
    const char* From;
    bool Down;
    const char* Want;
  } cases[] = {{"Top", true, "Last"}, {"Last", false, "Top"}, {"Last", true, "Last"},
               {"Top", false, "Top"}, {"Hidden", false, "Top"}};
  for (const auto& c : cases) {
    View.CurrentNode = NodeNamed(c.From);
    if (c.Down) {
      NextLeaf(View);
    } else {
      PreviousLeaf(View);
    }
    EXPECT_EQ(View.CurrentNode->Name, c.Want) << c.From << (c.Down ? " down" : " up");
  }
}

TEST_F(ValuesModeTest, AltQEndsValuesModeAndTheLoopAfterStoringTheValue) {
  OpenView(PanelFixture(), {0, 0, 0, 0, 0, 0});
  QueueTyped("9");
  QueueKeys({Ext(Key::AltQ)});
  AltV("Price", 3);
  EXPECT_TRUE(IsQuitKey());
  EXPECT_EQ((*NodeNamed("Price")->Values)[1], 9);
  EXPECT_EQ(Row(3), "    Price" + std::string(19, '.') + "   9");
}

}  // namespace
