#include "batch/figure_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Columns widen to the widest figure and a blank; a label without room
// before them goes on a line of its own.
TEST(FigureTableTest, AlignedColumnsKeepABlankBetweenFigures) {
  FigureTable table;
  table.Heads = {"#1", "#2"};
  table.Text("FILE.VAL, a line of text", 2, 4);
  table.Row("  short", {"-32768.00", "1.00"});
  table.Row("  a label far too long for the room", {"2.00", "3.00"});
  EXPECT_EQ(LayOutTable(table, 40),
            (std::vector<std::string>{"                            #1        #2",
                                      "  FILE.VAL, a line of text",
                                      "  short              -32768.00      1.00",
                                      "  a label far too long for the room",
                                      "                          2.00      3.00"}));
  table.Lines = {};
  table.Row("  x", {"5.00", "6.00"});
  EXPECT_EQ(LayOutTable(table, 20), (std::vector<std::string>{"          #1      #2", "  x     5.00    6.00"}))
      << "at least the narrowest column";
}

// Columns that do not fit even without their labels: each figure after its
// head, pairs kept whole, and a figure wider than a line cut below its head.
TEST(FigureTableTest, FiguresTooWideForColumnsAreListedAfterTheirHeads) {
  FigureTable table;
  for (int k = 1; k <= 9; ++k) table.Heads.push_back("#" + std::to_string(k));
  table.Row("  Costs (35)", std::vector<std::string>(9, "-32768.00"));
  EXPECT_EQ(LayOutTable(table, 80),
            (std::vector<std::string>{
                "  Costs (35)",
                "      #1 -32768.00  #2 -32768.00  #3 -32768.00  #4 -32768.00  #5 -32768.00",
                "      #6 -32768.00  #7 -32768.00  #8 -32768.00  #9 -32768.00"}));
  table.Heads = {"#1", "#2"};
  table.Lines = {};
  table.Row("  x", {std::string(30, '9') + ".00", "1.00"});
  EXPECT_EQ(LayOutTable(table, 20), (std::vector<std::string>{"  x", "      #1", "      99999999999999",
                                                              "      99999999999999", "      99.00",
                                                              "      #2 1.00"}));
}

// A page appends a table's lines without their trailing blanks, in both
// layouts; rows filled figure by figure lay out as rows given whole.
TEST(FigureTableTest, APageAppendsTheLaidOutLines) {
  FigureTable byRows, byFigures;
  for (FigureTable* table : {&byRows, &byFigures}) {
    table->Heads = {"#1", "#2"};
    table->Text("FILE.VAL, a line of text   ", 2, 4);
  }
  byRows.Row("  short", {"-32768.00", "1.00"});
  byRows.Row("  a label far too long for the room", {"2.00", "3.00"});
  byFigures.BeginRow("  short");
  byFigures.AddFigure("-32768.00");
  byFigures.AddFigure("1.00");
  byFigures.BeginRow("  a label far too long for the room");
  byFigures.AddFigure("2.00");
  byFigures.AddFigure("3.00");
  for (int width : {40, 18}) {
    const std::vector<std::string> lines = LayOutTable(byRows, width);
    EXPECT_EQ(LayOutTable(byFigures, width), lines) << width;
    std::string expected = "above\n", page = expected;
    for (const std::string& line : lines) expected += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    AppendTable(page, byFigures, width);
    EXPECT_EQ(page, expected) << width;
  }
}

}  // namespace
