#include "valedit/navigation.h"

#include <gtest/gtest.h>

#include "valedit/editor_test.h"
#include "valedit/key_help.h"
#include "valedit/review.h"

namespace {

class NavigationTest : public EditorTest {
 protected:
  // An empty tree has no current feature; the empty string stands for that here.
  static std::string Current() { return View.CurrentNode == nullptr ? "" : View.CurrentNode->Name; }
};

// Paging of thirty features at the spacings that matter: a full screen of
// 24, 12 and 3 lines.
TEST_F(NavigationTest, LineAndPageMovement) {
  // Thirty leaves with two options need 60 values; all are 1, so a drawn row differs from the next
  // in its name alone.
  OpenView(Leaves(30), std::vector<std::int16_t>(60, 1));
  const struct {
    int Spacing;
    const char* Top;
    int Row;
    std::uint8_t Key;
    const char* WantTop;
    const char* WantCurrent;
    int WantRow;
  } cases[] = {
      {2, "F1", 23, Key::Down, "F13", "F13", 1},  // pages at the last line row
      {2, "F1", 5, Key::Down, "F1", "F4", 7},
      {2, "F19", 23, Key::Down, "F19", "F30", 23},  // the last feature: nothing
      {2, "F1", 1, Key::Up, "F1", "F1", 1},         // the first feature: nothing
      {2, "F13", 1, Key::Up, "F1", "F12", 23},      // Up on row 1 after PgDn
      {2, "F5", 1, Key::Up, "F1", "F4", 7},         // too few features for a page
      {1, "F30", 1, Key::Up, "F7", "F29", 23},
      {9, "F4", 1, Key::Up, "F1", "F3", 19},
      {9, "F1", 19, Key::Down, "F4", "F4", 1},
      {2, "F1", 5, Key::PgDn, "F13", "F15", 5},
      {2, "F13", 23, Key::PgDn, "F25", "F30", 11},  // a shorter screen: the last line
      {2, "F19", 5, Key::PgDn, "F19", "F21", 5},    // the rest is on the screen
      {1, "F1", 24, Key::PgDn, "F25", "F30", 6},
      {9, "F1", 10, Key::PgDn, "F4", "F5", 10},
      {2, "F25", 5, Key::PgUp, "F13", "F15", 5},
      {2, "F3", 5, Key::PgUp, "F1", "F3", 5},  // reaches the first feature
      {2, "F1", 5, Key::PgUp, "F1", "F3", 5},
      {1, "F30", 1, Key::PgUp, "F7", "F7", 1},
      {9, "F4", 19, Key::PgUp, "F1", "F3", 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("key ") + std::to_string(c.Key) + " from " + c.Top + " row " +
                 std::to_string(c.Row) + " spacing " + std::to_string(c.Spacing));
    // The spacing must be set before ShowFrom, which finds the current feature from the row: top
    // F1 and row 5 mean F3 at spacing 2, but F5 at spacing 1.
    View.LineSpacing = static_cast<std::int16_t>(c.Spacing);
    ShowFrom(c.Top, c.Row);
    Dispatch(Ext(c.Key));
    EXPECT_EQ(View.TopNode->Name, c.WantTop);
    EXPECT_EQ(Current(), c.WantCurrent);
    EXPECT_EQ(View.CursorY, c.WantRow);
    // Reads the screen as well as TopNode, so a page move that forgets to draw fails. The name is
    // filled with dots to 24 columns, then comes the value 1.
    EXPECT_EQ(Row(1), std::string(c.WantTop) + std::string(24 - std::string(c.WantTop).size(), '.') + "   1");
  }
}

TEST_F(NavigationTest, ColumnStateMachine) {
  OpenView(PanelFixture(), PanelValues);  // rows: Cost 1, Price 3, Upkeep 5, Quality 7
  // WantX counts from 1: a name on level 2 starts at column 5 and its value field 24 columns
  // further, at 29. Quality, on the top level, has its value field at 25.
  const struct {
    const char* Node;
    int Row;
    std::uint8_t Column, Remembered;
    ScriptKey Key;
    const char* WantNode;
    std::uint8_t WantColumn, WantRemembered;
    int WantX;
  } cases[] = {
      {"Cost", 1, NameColumn, NameColumn, Char(Key::Tab), "Price", NameColumn, NameColumn, 5},
      {"Price", 3, NameColumn, NameColumn, Char(Key::Tab), "Price", ValueColumn, NameColumn, 29},
      {"Price", 3, NameColumn, NameColumn, Char(Key::Enter), "Price", ValueColumn, NameColumn, 29},
      {"Price", 3, ValueColumn, NameColumn, Char(Key::Enter), "Upkeep", NameColumn, NameColumn, 5},
      {"Quality", 7, ValueColumn, NameColumn, Char(Key::Tab), "Quality", ValueColumn, NameColumn, 25},
      {"Upkeep", 5, NameColumn, NameColumn, Ext(Key::ShiftTab), "Price", ValueColumn, NameColumn, 29},
      {"Price", 3, NameColumn, NameColumn, Ext(Key::ShiftTab), "Cost", NameColumn, ValueColumn, 1},
      {"Cost", 1, NameColumn, NameColumn, Ext(Key::ShiftTab), "Cost", NameColumn, NameColumn, 1},
      {"Upkeep", 5, ValueColumn, ValueColumn, Ext(Key::ShiftTab), "Upkeep", NameColumn, NameColumn, 5},
      // Up and Down keep the value column, waiting on an inner feature's name.
      {"Price", 3, ValueColumn, NameColumn, Ext(Key::Up), "Cost", NameColumn, ValueColumn, 1},
      {"Cost", 1, NameColumn, ValueColumn, Ext(Key::Down), "Price", ValueColumn, ValueColumn, 29},
      {"Quality", 7, ValueColumn, NameColumn, Ext(Key::Up), "Upkeep", ValueColumn, NameColumn, 29},
      // An inner feature's name moves on, into the value field when remembered.
      {"Cost", 1, NameColumn, ValueColumn, Char(Key::Tab), "Price", ValueColumn, ValueColumn, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Node) + " column " + std::to_string(c.Column) + " key " +
                 std::to_string(c.Key.CharCode) + "/" + std::to_string(c.Key.ScanCode));
    // Feature and row must agree, because a line move counts from CursorY and then picks the
    // feature drawn there. All four features fit on the screen, so the top stays at Cost.
    View.CurrentNode = NodeNamed(c.Node);
    View.CursorY = static_cast<std::int16_t>(c.Row);
    View.Column = c.Column;
    View.RememberedColumn = c.Remembered;
    PlaceCursorX(View);
    Dispatch(c.Key);
    EXPECT_EQ(Current(), c.WantNode);
    EXPECT_EQ(View.Column, c.WantColumn);
    EXPECT_EQ(View.RememberedColumn, c.WantRemembered);
    EXPECT_EQ(View.CursorX, c.WantX);
    const std::string name = c.WantNode;
    // NameColumnOf counts from 1 and substr from 0, hence the 1 taken off.
    EXPECT_EQ(Row(View.CursorY).substr(NameColumnOf(View.CurrentNode) - 1, name.size()), name);
  }
}

TEST_F(NavigationTest, ExpandAndCollapse) {
  // Three values are enough for one option: the leaves are A1x, A2 and Beta, while Alpha and A1
  // are inner features.
  OpenView(FixtureFromOutline({"A"}, {"Alpha", "  A1", "    A1x", "  A2", "Beta"}), {1, 2, 3});
  const struct {
    int Depth;
    const char* Current;
    std::uint8_t Key;
    int WantDepth;
    std::vector<std::string> WantNames;  // on rows 1, 3, ...
  } cases[] = {
      {3, "Alpha", Key::AltEquals, 3, {"Alpha", "A1", "A1x", "A2", "Beta"}},  // all shown
      {3, "Alpha", Key::AltMinus, 2, {"Alpha", "A1", "A2", "Beta"}},
      {3, "A1", Key::AltMinus, 2, {"Alpha", "A1", "A2", "Beta"}},
      {2, "A1", Key::AltMinus, 2, {"Alpha", "A1", "A2", "Beta"}},  // A1 would be hidden
      {3, "A1x", Key::AltMinus, 3, {"Alpha", "A1", "A1x", "A2", "Beta"}},
      {2, "Beta", Key::AltMinus, 1, {"Alpha", "Beta"}},  // Beta moves up to row 3
      {1, "Beta", Key::AltMinus, 1, {"Alpha", "Beta"}},
      {1, "Beta", Key::AltEquals, 2, {"A2", "Beta"}},  // Beta keeps its row 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Current) + " key " + std::to_string(c.Key) + " depth " +
                 std::to_string(c.Depth));
    Loaded.VisibleDepth = c.Depth;
    View.LineSpacing = 2;
    View.CurrentNode = NodeNamed(c.Current);
    // Row 9 is a wish that AnchorView cuts down when too few features stand above: at depth 1 Beta
    // has just Alpha above it and gets row 3.
    View.CursorY = 9;
    AnchorView(View);
    // Taken after AnchorView, since that call may have moved the cursor off row 9.
    const int row = View.CursorY;
    Dispatch(Ext(c.Key));
    EXPECT_EQ(Loaded.VisibleDepth, c.WantDepth);
    EXPECT_EQ(Current(), c.Current);
    for (std::size_t k = 0; k < c.WantNames.size(); ++k) {
      // Four blanks for a level below the top: A1x on level 3 starts at offset 8.
      const std::size_t indent = 4 * (NodeNamed(c.WantNames[k])->Level - 1);
      EXPECT_EQ(Row(1 + 2 * static_cast<int>(k)).find(c.WantNames[k]), indent) << k;
    }
    // The line after the last name must be empty, which shows that features hidden by the key were
    // wiped from the screen.
    EXPECT_EQ(Row(1 + 2 * static_cast<int>(c.WantNames.size())), "");
    // A refused key must leave the cursor where it was, besides leaving the depth alone.
    if (c.WantDepth == c.Depth) {
      EXPECT_EQ(View.CursorY, row);
    }
  }
}

// The spacing field is one cell wide and refuses 0; the key that ends it is
// not carried out, and the prompt leaves Modified as it was.
TEST_F(NavigationTest, LineSpacingPrompt) {
  OpenView(Leaves(30), std::vector<std::int16_t>(60, 1));
  // Both states are tried, because a prompt that forced Modified to one fixed value would still
  // pass with the other loop round missing.
  for (bool modified : {false, true}) {
    SCOPED_TRACE(modified);
    ShowFrom("F1", 11);  // F6
    Loaded.Modified = modified;
    CaptureKeyWaitScreens();
    // Neither the untouched field nor a typed 0 gets past the prompt; 9 does, and Down ends the
    // field.
    QueueKeys({Char(Key::Enter), Char('0'), Char(Key::Enter), Char('9'), Ext(Key::Down)});
    Dispatch(Ext(Key::AltL));
    EXPECT_EQ(RowAtKey(0, 25), "Enter new spacing: _");
    EXPECT_EQ(View.LineSpacing, 9);
    EXPECT_EQ(Loaded.Modified, modified);
    EXPECT_EQ(Current(), "F6");  // Down ended the field and moved nothing
    // At spacing 9 the lines stand on rows 1, 10 and 19, so F6 moves from row 11 to row 10 and F5
    // is the one feature above it.
    EXPECT_EQ(View.CursorY, 10);
    EXPECT_EQ(View.TopNode->Name, "F5");
    EXPECT_EQ(Row(1).substr(0, 2), "F5");
    EXPECT_EQ(Row(10).substr(0, 2), "F6");
    EXPECT_EQ(Row(19).substr(0, 2), "F7");
    // These rows lie between the new lines; text left over from spacing 2 would show up here.
    for (int row : {2, 9, 11, 18, 20, 24}) EXPECT_EQ(Row(row), "") << row;
    EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
    // The next round's ShowFrom expects F6 on row 11, which holds at spacing 2.
    View.LineSpacing = 2;
  }
}

TEST_F(NavigationTest, FindFeature) {
  // The values go to the leaves in outline order: Price 1, Upkeep 2, Quality 3, Extra 4. Cost
  // takes none.
  OpenView(FixtureFromOutline({"A"}, {"Cost", "  Price", "  Upkeep", "Quality", "Extra"}),
           {1, 2, 3, 4});
  // Depth 1 hides Price and Upkeep, depth 2 shows them. In the expected row for Upkeep, six
  // letters and 18 dots make up the 24 columns after the indent of four.
  const struct {
    int Depth;
    const char* From;
    int Row;
    const char* Typed;
    const char* WantCurrent;
    int WantRow;
    const char* WantTop;
    std::string WantRow1;
  } cases[] = {
      {2, "Quality", 7, "price", "Price", 3, "Cost", "Cost"},
      {2, "Quality", 7, "nothing", "Quality", 7, "Cost", "Cost"},  // the cursor stays
      // Hidden: on row 1 the found feature is drawn and current there...
      {1, "Cost", 1, "upkeep", "Upkeep", 1, "Upkeep", "    Upkeep" + std::string(18, '.') + "   2"},
      // ...lower down the cursor rests on whatever the outline shows there.
      {1, "Extra", 5, "PRICE", "Quality", 3, "Cost", "Cost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + " from " + c.From);
    Loaded.VisibleDepth = c.Depth;
    View.CurrentNode = NodeNamed(c.From);
    View.CursorY = static_cast<std::int16_t>(c.Row);
    // Draws the outline for the case's depth and settles the top, which an earlier case may have
    // left at Upkeep.
    AnchorView(View);
    // Set to true so that a prompt that cleared it would be noticed.
    Loaded.Modified = true;
    CaptureKeyWaitScreens();
    QueueTyped(c.Typed);
    QueueKeys({Char(Key::Enter)});
    Dispatch(Ext(Key::AltF));
    // The screen at the first key wait shows the empty field, 24 cells wide as FindFeature asks
    // for.
    EXPECT_EQ(RowAtKey(0, 25), "Feature Name: " + std::string(24, '_'));
    EXPECT_TRUE(Loaded.Modified);
    EXPECT_EQ(Current(), c.WantCurrent);
    EXPECT_EQ(View.CursorY, c.WantRow);
    EXPECT_EQ(View.TopNode->Name, c.WantTop);
    EXPECT_EQ(Row(1), c.WantRow1);
    // The prompt used row 25, so the status line has to be back whether or not the name was found.
    EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
  }
}

TEST_F(NavigationTest, KeysWithoutAnEffectHere) {
  OpenView(PanelFixture(), PanelValues);
  CaptureKeyWaitScreens();
  // Any key leaves the help screen, and x has no meaning in the outline either.
  QueueKeys({Char('x')});
  Dispatch(Ext(Key::AltK));  // key help, then the outline again
  EXPECT_EQ(RowAtKey(0, 1), KeyHelpLine(0).substr(0, KeyHelpLine(0).find_last_not_of(' ') + 1));
  EXPECT_EQ(Row(1), "Cost");
  // Alt-V on an inner feature, Alt-C, Alt-D and character keys do nothing.
  const std::string before = ScreenRowText(1) + ScreenRowText(3) + ScreenRowText(25);
  // Alt-C and Alt-D have no entry in OutlineCommands, and q and the blank are neither Tab nor
  // Enter. Alt-V does have one, but Cost has no value field.
  for (ScriptKey key : {Ext(Key::AltV), Ext(Key::AltC), Ext(Key::AltD), Char('q'), Char(' ')}) {
    Dispatch(key);
    EXPECT_EQ(ScreenRowText(1) + ScreenRowText(3) + ScreenRowText(25), before);
    EXPECT_EQ(Current(), "Cost");
    EXPECT_EQ(View.Column, NameColumn);
  }
  // Overwrites row 25 first; otherwise the check after Alt-U would pass without any drawing.
  ShowStatusLine("notes", "", "");
  Dispatch(Ext(Key::AltU));  // brings the status line back
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
  EXPECT_EQ(View.Mode, UpdateMode);
}

// A digit on an inner feature's name stores nothing and says why on the
// status line; the outline stays as it is, and the next key brings the
// status line back.
TEST_F(NavigationTest, ADigitOnAnInnerFeatureSaysItIsNoLeaf) {
  OpenView(PanelFixture(), PanelValues);  // rows: Cost 1, Price 3, Upkeep 5, Quality 7
  const std::string outline = ScreenRowText(1) + ScreenRowText(3) + ScreenRowText(5) + ScreenRowText(7);
  Dispatch(Char('7'));
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "not a leaf: no value here", "Option: A"));
  EXPECT_EQ(ScreenRowText(1) + ScreenRowText(3) + ScreenRowText(5) + ScreenRowText(7), outline);
  EXPECT_EQ(Current(), "Cost");
  EXPECT_EQ(View.Column, NameColumn);
  QueueKeys({Char('x')});
  ViewStep(View);  // the next key brings the status line back
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
}

// With an empty tree nothing that needs a current feature does anything.
TEST_F(NavigationTest, EmptyTreeIgnoresMovement) {
  // No features and no values, so CurrentNode is null from the start and the commands must stop
  // before they use it.
  OpenView(FixtureFromOutline({"A"}, {}), {});
  for (ScriptKey key : {Ext(Key::Down), Ext(Key::Up), Ext(Key::PgDn), Ext(Key::PgUp),
                        Char(Key::Tab), Char(Key::Enter), Ext(Key::ShiftTab), Ext(Key::AltMinus),
                        Ext(Key::AltEquals), Ext(Key::AltV), Ext(Key::AltF)}) {
    // No keys are queued in this loop, so Alt-F has to return before it opens its prompt.
    Dispatch(key);
    EXPECT_EQ(View.CurrentNode, nullptr);
    EXPECT_EQ(View.CursorY, 1);
    EXPECT_EQ(View.Column, NameColumn);
  }
  QueueKeys({Char('3'), Char(Key::Enter)});
  Dispatch(Ext(Key::AltL));  // the spacing needs no feature
  EXPECT_EQ(View.LineSpacing, 3);
}

TEST_F(NavigationTest, ZeroSearchesPassOverInnerFeaturesAndNonZeroValues) {
  // The five values belong to Z1, Five, Z2, Ten and Z3 in that order; Group is an inner feature
  // without a value. At spacing 2 the six lines stand on rows 1 to 11.
  OpenView(FixtureFromOutline({"A"}, {"Z1", "Group", "  Five", "  Z2", "Ten", "Z3"}),
           {0, 5, 0, 10, 0});
  // The searches are expected to leave the cursor in the value column, which is checked after each
  // hit.
  View.Column = ValueColumn;
  // A search starts beside the current feature, not on it: from Z1, itself zero, the next hit is
  // Z2. For Group on row 23 the next line would be row 25, so Five counts as row 1 and Z2 as row
  // 3.
  const struct {
    bool Forward;
    const char* From;
    int Row;
    const char* Want;  // "" when none
    int WantRow;
  } cases[] = {
      {true, "Z1", 1, "Z2", 7},
      {true, "Z2", 7, "Z3", 11},
      {true, "Z3", 11, "", 0},
      {false, "Z3", 11, "Z2", 7},
      {false, "Z2", 7, "Z1", 1},
      {false, "Z1", 1, "", 0},
      {true, "Group", 23, "Z2", 3},  // past row 24 the count starts at row 1 again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.From) + (c.Forward ? " forward" : " back"));
    // Set afresh for each case, because a search without a hit leaves CurrentNode null.
    View.CurrentNode = NodeNamed(c.From);
    View.CursorY = static_cast<std::int16_t>(c.Row);
    if (c.Forward) {
      NextZero(View);
    } else {
      PreviousZero(View);
    }
    if (*c.Want == '\0') {
      EXPECT_EQ(View.CurrentNode, nullptr);
      // With no current feature there is no row or column left to check.
      continue;
    }
    EXPECT_EQ(Current(), c.Want);
    EXPECT_EQ(View.CursorY, c.WantRow);
    EXPECT_EQ(View.Column, ValueColumn);
    // The name must really be drawn on the row the search counted, Z2 at offset 4 and the
    // top-level names at 0, so a moved cursor without a matching outline fails.
    EXPECT_EQ(Row(c.WantRow).find(c.Want), std::size_t{4u * (View.CurrentNode->Level - 1)});
  }
}

}  // namespace
