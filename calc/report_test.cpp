#include "calc/report.h"

#include <string>

#include <gtest/gtest.h>

#include "calc/calc_files_test.h"
#include "calc/calculator_state.h"
#include "calc/ranking.h"
#include "console/keys.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {

TEST(ScoreTextTest, FormatsAndRoundsToHundredths) {
  struct Case {
    double Score;
    const char* Expected;
  };
  const Case cases[] = {
      {70.4, " 70.40"},   {100, "100.00"},     {0, "  0.00"},     {5.5, "  5.50"},
      {1234.5, "1234.50"}, {-3.25, " -3.25"},  {0.004, "  0.00"}, {99.996, "100.00"},
      // Exact halves (odd multiples of 1/8) go away from zero.
      {12.125, " 12.13"}, {0.375, "  0.38"},   {-0.125, " -0.13"}, {-12.625, "-12.63"},
      // Stored just below the half: rounded from the value as held.
      {2.675, "  2.67"},  {1.005, "  1.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScoreText(c.Score), c.Expected) << c.Score;
}

TEST(ReportLineTest, FillsNameAndScoreWithDots) {
  struct Case {
    const char* Name;
    double Score;
    std::string Expected;
  };
  const std::string name24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
  const Case cases[] = {
      {"A", 70.4, "    A" + std::string(23, '.') + ".70.40"},
      {"A", 100, "    A" + std::string(23, '.') + "100.00"},
      {"A", 0, "    A" + std::string(23, '.') + "..0.00"},
      {"A", 5.5, "    A" + std::string(23, '.') + "..5.50"},
      {"A", 1234.5, "    A" + std::string(23, '.') + "1234.50"},
      {"A", -3.25, "    A" + std::string(23, '.') + ".-3.25"},
      {name24.c_str(), 42, "    " + name24 + ".42.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportLine(c.Name, c.Score), c.Expected) << c.Score;
  EXPECT_EQ(ReportLine("A", 70.4).size(), 34u);
  const std::string longName(30, 'n');
  EXPECT_EQ(ReportLine(longName, 1), "    " + longName + "..1.00");
}

struct RankingCase {
  std::vector<double> Scores;
  std::vector<int> Order;
};

TEST(RankingTest, SortsBestFirstWithTheSelectionSortsTies) {
  const RankingCase cases[] = {
      {{2, 2, 3}, {3, 2, 1}},
      {{5, 5}, {1, 2}},
      {{3, 1, 3}, {1, 3, 2}},
      {{-1, 4.5, 0, 9, 4.5}, {4, 2, 5, 3, 1}},
      {{7}, {1}},
  };
  for (const RankingCase& c : cases) {
    ResetLoadedData();
    ResetCalculatorState();
    Loaded.OptionCount = static_cast<std::uint8_t>(c.Scores.size());
    for (std::size_t i = 0; i < c.Scores.size(); ++i) Calc.ScoreTotals.Entries[i] = c.Scores[i];
    RankOptions();
    for (std::size_t k = 0; k < c.Order.size(); ++k) {
      EXPECT_EQ(Calc.RankOrder.Entries[k], c.Order[k]) << "case starting " << c.Scores[0];
      EXPECT_EQ(Calc.ScoreTotals.Entries[k], c.Scores[c.Order[k] - 1]);
    }
  }
}

class ShowReportTest : public CalcTest {
 protected:
  void Rank(const std::vector<std::pair<std::string, double>>& options) {
    Loaded.OptionCount = static_cast<std::uint8_t>(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
      Calc.Files.OptionNames.Entries[i] = options[i].first;
      Calc.ScoreTotals.Entries[i] = options[i].second;
    }
    RankOptions();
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

TEST_F(ShowReportTest, CutsALongNameAtTheEdgeWithoutWrapping) {
  const std::string name(100, 'x');
  std::vector<std::pair<std::string, double>> nine;
  nine.push_back({name, 9});
  for (int k = 2; k <= 9; ++k) nine.push_back({std::string("O").append(std::to_string(k)), 9 - k});
  Rank(nine);
  QueueKeys({Char(' ')});
  ShowReport();
  EXPECT_EQ(Row(1), "    " + name.substr(0, 76));
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "    O2" + std::string(22, '.') + "..7.00");
  EXPECT_EQ(Row(17), "    O9" + std::string(22, '.') + "..0.00");
  EXPECT_EQ(Row(18), "");
  EXPECT_EQ(CursorRow(), 19);
}

TEST_F(ShowReportTest, WithoutOptionsShowsOnlyThePause) {
  Rank({});
  QueueKeys({Char(' ')});
  ShowReport();
  for (int row = 1; row < 25; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(Row(25), std::string(24, ' ') + "  Press any key to continue...");
}

}  // namespace
