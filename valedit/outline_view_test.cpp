#include "valedit/outline_view.h"

#include <gtest/gtest.h>

#include "model/outline.h"
#include "valedit/editor_test.h"

namespace {

class OutlineViewTest : public EditorTest {};

std::string Dotted(const std::string& indent, const std::string& name, const std::string& value) {
  return indent + name + std::string(24 - name.size(), '.') + value;
}

TEST_F(OutlineViewTest, WorkedExampleIsDrawnLineByLineForEachOption) {
  OpenView(PanelFixture(), PanelValues);
  EXPECT_EQ(View.CursorX, 1);
  EXPECT_EQ(View.CursorY, 1);
  EXPECT_EQ(View.LineSpacing, 2);
  EXPECT_EQ(View.Column, NameColumn);
  EXPECT_EQ(Loaded.VisibleDepth, 2);
  EXPECT_EQ(View.CurrentNode, Loaded.TreeRoot);

  const struct {
    int Option;
    const char *Price, *Upkeep, *Quality, *Right;
  } cases[] = {{1, "  80", "  40", "  70", "Option: A"}, {2, "  60", "  90", "   0", "Option: B"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Option);
    Loaded.CurrentOption = static_cast<std::int16_t>(c.Option);
    DrawOutline(View);
    EXPECT_EQ(Row(1), "Cost");
    EXPECT_EQ(Row(3), Dotted("    ", "Price", c.Price));
    EXPECT_EQ(Row(5), Dotted("    ", "Upkeep", c.Upkeep));
    EXPECT_EQ(Row(7), Dotted("", "Quality", c.Quality));
    for (int row : {2, 4, 6, 8, 24}) EXPECT_EQ(Row(row), "") << row;
    EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", c.Right));
  }
  EXPECT_EQ(Row(3).size(), 32u);  // columns 1 to 32, as the example counts them
}

TEST_F(OutlineViewTest, ThirtyFeaturesShowTheFirstTwelve) {
  OpenView(Leaves(30), std::vector<std::int16_t>(60, 0));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(Row(1 + 2 * k), Dotted("", "F" + std::to_string(k + 1), "   0"));
  EXPECT_EQ(Row(24), "");
}

// Names of 24 characters and more get no dots; the value follows the name,
// and its field still opens at column 25.
TEST_F(OutlineViewTest, LongNamesAndValuesOutsideTheRange) {
  const std::string name24(24, 'n');
  const std::string name30 = std::string(30, 'm');
  OpenView(FixtureFromOutline({"A"}, {name24, name30, "Low", "High"}), {7, 8, -5, 250});
  EXPECT_EQ(Row(1), name24 + "   7");
  EXPECT_EQ(Row(3), name30 + "   8");
  EXPECT_EQ(Row(5), Dotted("", "Low", "  -5"));
  EXPECT_EQ(Row(7), Dotted("", "High", " 250"));

  // The field on 250 accepts nothing until the value is brought into range.
  View.CurrentNode = NodeNamed("High");
  View.CursorY = 7;
  View.Column = ValueColumn;
  PlaceCursorX(View);
  EXPECT_EQ(View.CursorX, 25);
  CaptureKeyWaitScreens();
  QueueKeys({Char(Key::Enter), Ext(Key::Del), Char(Key::Enter)});
  ViewStep(View);
  EXPECT_EQ(RowAtKey(0, 7), "High" + std::string(20, '.') + "_250");
  EXPECT_EQ(CurrentValue(View.CurrentNode), 25);
  EXPECT_EQ(Row(7), Dotted("", "High", "  25"));
  EXPECT_TRUE(Loaded.Modified);
}

TEST_F(OutlineViewTest, PlaceCursorXFollowsTheColumnAndTheKindOfFeature) {
  OpenView(PanelFixture(), PanelValues);
  const struct {
    const char* Node;
    std::uint8_t Column, Remembered;
    std::uint8_t WantColumn, WantRemembered;
    int WantX;
  } cases[] = {
      {"Price", NameColumn, NameColumn, NameColumn, NameColumn, 5},
      {"Price", NameColumn, ValueColumn, ValueColumn, ValueColumn, 29},
      {"Price", ValueColumn, NameColumn, ValueColumn, NameColumn, 29},
      {"Cost", ValueColumn, NameColumn, NameColumn, ValueColumn, 1},  // waits on the name
      {"Cost", NameColumn, ValueColumn, NameColumn, ValueColumn, 1},
      {"Quality", ValueColumn, NameColumn, ValueColumn, NameColumn, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Node) + " " + std::to_string(c.Column) + std::to_string(c.Remembered));
    View.CurrentNode = NodeNamed(c.Node);
    View.Column = c.Column;
    View.RememberedColumn = c.Remembered;
    PlaceCursorX(View);
    EXPECT_EQ(View.Column, c.WantColumn);
    EXPECT_EQ(View.RememberedColumn, c.WantRemembered);
    EXPECT_EQ(View.CursorX, c.WantX);
  }
}

TEST_F(OutlineViewTest, SelectAtCursorRowStopsAtTheLastLineOnTheScreen) {
  OpenView(Leaves(5), std::vector<std::int16_t>(10, 0));
  const struct {
    int Row;
    const char* Current;
    int WantRow;
  } cases[] = {{1, "F1", 1}, {7, "F4", 7}, {9, "F5", 9}, {23, "F5", 9}};
  for (const auto& c : cases) {
    View.CursorY = static_cast<std::int16_t>(c.Row);
    SelectAtCursorRow(View);
    EXPECT_EQ(View.CurrentNode->Name, c.Current) << c.Row;
    EXPECT_EQ(View.CursorY, c.WantRow) << c.Row;
  }
}

TEST_F(OutlineViewTest, AnchorViewKeepsTheRowAsFarAsTheFeaturesAboveAllow) {
  OpenView(Leaves(30), std::vector<std::int16_t>(60, 0));
  const struct {
    int Spacing;
    const char* Current;
    int Row;
    const char* WantTop;
    int WantRow;
  } cases[] = {
      {2, "F20", 24, "F9", 23},  // 11 features above: the nearest line row
      {2, "F4", 24, "F1", 7},    // only 3 above: the outline starts with F1
      {2, "F20", 2, "F20", 1},   // a row not below the spacing gives row 1
      {1, "F20", 24, "F1", 20},
      {9, "F20", 24, "F18", 19},
      {3, "F2", 22, "F1", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Current) + " spacing " + std::to_string(c.Spacing));
    View.LineSpacing = static_cast<std::int16_t>(c.Spacing);
    View.CurrentNode = NodeNamed(c.Current);
    View.CursorY = static_cast<std::int16_t>(c.Row);
    AnchorView(View);
    EXPECT_EQ(View.TopNode->Name, c.WantTop);
    EXPECT_EQ(View.CursorY, c.WantRow);
    EXPECT_EQ(Row(c.WantRow), Dotted("", c.Current, "   0"));  // drawn there
  }
}

// The notes stand on row 25 while a key is awaited on a feature that has
// them; after Alt-U, Alt-D or Alt-C the previous status line stays instead.
TEST_F(OutlineViewTest, NotesLineWhileTheKeyIsAwaited) {
  OpenView(PanelFixture(), PanelValues);
  const std::string normal = StatusRow("JURY1.VAL", "Update Mode", "Option: A");
  const std::string notes = StatusRow("Notes: per year", "", "Update Mode: Alt-U");
  View.CurrentNode = NodeNamed("Upkeep");
  View.CursorY = 5;
  PlaceCursorX(View);
  CaptureKeyWaitScreens();
  const struct {
    ScriptKey Before;  // the key that ended the previous step
    std::string Shown;
  } cases[] = {{Char('x'), notes}, {Ext(Key::AltU), normal}, {Ext(Key::AltD), normal},
               {Ext(Key::AltC), normal}, {Ext(Key::Down), notes}};
  int key = 0;
  for (const auto& c : cases) {
    Press(c.Before);
    QueueKeys({Char(' ')});
    ViewStep(View);
    EXPECT_EQ(RowAtKey(key++, 25), c.Shown) << key;
    EXPECT_EQ(Row(25), normal);  // once the key is in
  }
  // Without notes the row keeps what it showed.
  View.CurrentNode = NodeNamed("Price");
  ShowStatusLine("kept", "", "");
  QueueKeys({Char(' ')});
  ViewStep(View);
  EXPECT_EQ(RowAtKey(key, 25), "kept");
}

// A chain twenty levels deep with a long note and a long option name: every
// row is cut at column 80, nothing wraps onto the next row or scrolls, and
// the deepest leaf's value and field take the last four columns.
TEST_F(OutlineViewTest, LinesLongerThanTheRowAreCutAtTheEdge) {
  std::vector<std::string> outline;
  for (int level = 1; level < 20; ++level) {
    outline.push_back(std::string(2 * (level - 1), ' ') + "Level" + std::to_string(level) +
                      (level == 12 ? std::string(60, 'w') : ""));
  }
  outline.push_back(std::string(38, ' ') + "Deepest leaf|" + std::string(200, 'n'));
  const std::string longOption(120, 'o');
  OpenView(FixtureFromOutline({longOption}, outline), {42});
  View.LineSpacing = 1;
  DrawOutline(View);
  EXPECT_EQ(Row(1), "Level1");
  EXPECT_EQ(Row(12), std::string(44, ' ') + "Level12" + std::string(29, 'w'));
  EXPECT_EQ(ScreenRowText(20), std::string(76, ' ') + "  42");
  EXPECT_EQ(Row(21), "");
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: " + longOption));
  EXPECT_EQ(Row(25).size(), 80u);

  View.CurrentNode = NodeNamed("Deepest leaf");
  View.CursorY = 20;
  View.Column = ValueColumn;
  PlaceCursorX(View);
  EXPECT_EQ(View.CursorX, 77);
  CaptureKeyWaitScreens();
  QueueKeys({Ext(Key::Del), Ext(Key::Del), Char('7'), Char(Key::Enter)});
  ViewStep(View);
  EXPECT_EQ(KeyWaitScreens.Screens[0].CursorX, 80);  // on the last digit
  EXPECT_EQ(KeyWaitScreens.Screens[0].CursorY, 20);
  EXPECT_EQ(RowAtKey(0, 25), std::string("Notes: ") + std::string(73, 'n'));
  EXPECT_EQ(ScreenRowText(20), std::string(76, ' ') + "   7");
  EXPECT_EQ(Row(21), "");
  EXPECT_EQ(Row(1), "Level1");
}

TEST_F(OutlineViewTest, EmptyTreeShowsOnlyTheStatusLine) {
  OpenView(FixtureFromOutline({"A"}, {}), {});
  EXPECT_EQ(View.CurrentNode, nullptr);
  EXPECT_EQ(View.TopNode, nullptr);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "Option: A"));
  QueueKeys({Char(Key::Tab)});
  ViewStep(View);  // a key is awaited; no line is drawn
  EXPECT_EQ(LastKey.CharCode, Key::Tab);
  View.CursorY = 9;
  SelectAtCursorRow(View);
  AnchorView(View);
  EXPECT_EQ(View.CurrentNode, nullptr);
  EXPECT_EQ(View.CursorY, 1);
}

// Without options a leaf shows no value and opens no field.
TEST_F(OutlineViewTest, WithoutOptionsLeavesShowNoValue) {
  OpenView(FixtureFromOutline({}, {"Cost", "  Price"}), {});
  EXPECT_EQ(Row(3), "    Price" + std::string(19, '.'));
  EXPECT_EQ(Row(25), StatusRow("JURY1.VAL", "Update Mode", "No Options"));
  View.CurrentNode = NodeNamed("Price");
  View.Column = ValueColumn;
  PlaceCursorX(View);
  EXPECT_EQ(View.Column, NameColumn);
  EXPECT_EQ(View.CursorX, 5);
}

}  // namespace
