#include "calc/report.h"

#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "calc/calculator_state.h"
#include "console/keys.h"
#include "engine/engine_files_test.h"
#include "engine/ranking.h"
#include "engine/score_totals.h"
#include "testing/scratch_directory.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

class ShowReportTest : public CalcTest {
 protected:
  void SetUp() override {
    CalcTest::SetUp();
    ResetCalculatorState();
  }
  void Rank(const std::vector<std::pair<std::string, double>>& options) {
    Loaded.OptionCount = static_cast<std::uint8_t>(options.size());
    Calc.Plan.OptionCount = Loaded.OptionCount;
    for (std::size_t i = 0; i < options.size(); ++i) {
      Calc.Files.OptionNames.Entries[i] = options[i].first;
      Calc.Totals.Scores.Entries[i] = options[i].second;
    }
    Calc.Ranking = RankOptions(Calc.Plan, Calc.Totals);
  }
};

TEST_F(ShowReportTest, ListsTheRankedOptionsOnOddRowsThenPauses) {
  Rank({{"B", 45.7}, {"A", 70.4}});
  WriteText("old screen");
  CaptureKeyWaitScreens();
  QueueKeys({Ext(Key::AltQ)});
  ShowReport();
  ASSERT_EQ(KeyWaitScreens.Screens.size(), 1u);
  EXPECT_EQ(RowAtKey(0, 1), "    A" + std::string(24, '.') + "70.40");
  EXPECT_EQ(RowAtKey(0, 2), "");
  EXPECT_EQ(RowAtKey(0, 3), "    B" + std::string(24, '.') + "45.70");
  EXPECT_EQ(RowAtKey(0, 4), "");
  EXPECT_EQ(RowAtKey(0, 25), std::string(24, ' ') + "  Press any key to continue...");
  EXPECT_EQ(Row(1), RowAtKey(0, 1));  // the list stays after the key
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 5);
}

// A name of `length` characters that shows where it was cut.
std::string LongName(std::size_t length) {
  std::string name;
  while (name.size() < length) name += "abcdefghij";
  return name.substr(0, length);
}

TEST_F(ShowReportTest, ALongLineContinuesOnTheNextRowWithItsWholeScore) {
  struct Case {
    std::size_t Length;
    std::vector<std::string> Rows;  // from row 1 down, then the second option's row
  };
  const std::string n70 = LongName(70), n76 = LongName(76), n80 = LongName(80), n160 = LongName(160);
  const std::string second = "    B" + std::string(24, '.') + "45.70";
  const Case cases[] = {
      {70, {"    " + n70 + "100.00", "", second, ""}},  // exactly 80 columns: no extra row
      {76, {"    " + n76, "100.00", "", second, ""}},
      {80, {"    " + n76, n80.substr(76) + "100.00", "", second, ""}},
      {160, {"    " + n160.substr(0, 76), n160.substr(76, 80), n160.substr(156) + "100.00", "", second, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Length);
    Rank({{"B", 45.7}, {LongName(c.Length), 100}});
    QueueKeys({Char(' ')});
    ShowReport();
    for (std::size_t row = 0; row < c.Rows.size(); ++row) EXPECT_EQ(Row(static_cast<int>(row) + 1), c.Rows[row]);
    EXPECT_EQ(CursorRow(), static_cast<int>(c.Rows.size()) + 1);
    EXPECT_EQ(CursorColumn(), 1);
  }
}

// Nine lines of two rows each with their empty rows would need 27 rows: the
// empty rows go, so the winner stays on row 1 and nothing is under the
// status line.
TEST_F(ShowReportTest, LinesThatWouldReachTheStatusLineLoseTheirEmptyRows) {
  std::vector<std::pair<std::string, double>> nine;
  for (int k = 1; k <= 9; ++k) nine.push_back({std::to_string(k) + LongName(79), 10 - k});
  Rank(nine);
  QueueKeys({Char(' ')});
  ShowReport();
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(Row(2 * k - 1), "    " + std::to_string(k) + LongName(75)) << k;
    EXPECT_EQ(Row(2 * k), LongName(79).substr(75) + ".." + std::to_string(10 - k) + ".00") << k;
  }
  EXPECT_EQ(Row(19), "");
  EXPECT_EQ(CursorRow(), 19);
  EXPECT_EQ(Row(25), std::string(24, ' ') + "  Press any key to continue...");
}

// Nine lines of four rows each cannot fit: the screen scrolls as any write
// does, and the last score stands on row 24, above the status line.
TEST_F(ShowReportTest, ListsLongerThanTheScreenScrollAndKeepTheLastScoreAboveThePause) {
  std::vector<std::pair<std::string, double>> nine;
  for (int k = 1; k <= 9; ++k) nine.push_back({std::to_string(k) + LongName(254), 10 - k});
  Rank(nine);
  QueueKeys({Char(' ')});
  ShowReport();
  const std::string last = "    9" + LongName(254) + "..1.00";  // 265 characters: rows of 80, 80, 80, 25
  EXPECT_EQ(Row(21), last.substr(0, 80));
  EXPECT_EQ(Row(24), last.substr(240));
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(Row(25), std::string(24, ' ') + "  Press any key to continue...");
}

TEST_F(ShowReportTest, WithoutOptionsShowsOnlyThePause) {
  Rank({});
  QueueKeys({Char(' ')});
  ShowReport();
  for (int row = 1; row < 25; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(Row(25), std::string(24, ' ') + "  Press any key to continue...");
}

// The screen lists what the other faces list: B's 76.53 above A's 76.52
// in the inverted deep tree, and A first in the exact tie.
TEST_F(ShowReportTest, TheInvertedDeepTreeAndTheExactTieAreRankedExactly) {
  struct Case {
    void (*Write)();
    const char* Weights;
    const char* First;
    const char* Second;
  };
  const Case cases[] = {
      {WriteInvertedDeepTree, "DEEP.WGT", "    B........................76.53", "    A........................76.52"},
      {WriteExactTie, "TIE.WGT", "    A.........................3.38", "    B.........................3.38"},
  };
  for (const Case& c : cases) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetCalculatorState();
    c.Write();
    Calc.Files.WeightsFileName = c.Weights;
    LoadWeightsFile(Calc.Files);
    Calc.Plan = MakeScoringPlan(Loaded.TreeRoot, Loaded.OptionCount);
    std::vector<Text> names;
    ASSERT_FALSE(Failed(ListValuesFiles(AT_FDCWD, names)));
    ASSERT_FALSE(Failed(SumValuesFiles(Calc.Plan, names, Calc.Totals)));
    AverageScoreTotals(Calc.Plan, Calc.Totals);
    Calc.Ranking = RankOptions(Calc.Plan, Calc.Totals);
    QueueKeys({Char(' ')});
    ShowReport();
    EXPECT_EQ(Row(1), c.First) << c.Weights;
    EXPECT_EQ(Row(3), c.Second) << c.Weights;
  }
}

}  // namespace
