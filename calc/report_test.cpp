#include "calc/report.h"

#include <cstdlib>
#include <limits>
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
      // Not finite: no sign on a NaN, whatever its bits.
      {std::numeric_limits<double>::quiet_NaN(), "   nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "   nan"},
      {std::numeric_limits<double>::infinity(), "   inf"},
      {-std::numeric_limits<double>::infinity(), "  -inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScoreText(c.Score), c.Expected) << c.Score;
}

// The fraction decides where it is known: the real beside it is what the
// machine computed, a hair below the half.
TEST(ScoreTextTest, RoundsTheExactScoreHalfAwayFromZero) {
  struct Case {
    double Real;
    ExactScore Exact;
    const char* Expected;
  };
  const Case cases[] = {
      {76.52499999999999, {true, 76525, 1000}, " 76.53"},
      {5.624999999999999, {true, 45, 8}, "  5.63"},
      {-5.624999999999999, {true, -45, 8}, " -5.63"},
      {2.675, {true, 2675, 1000}, "  2.68"},
      {1.0 / 3, {true, 1, 3}, "  0.33"},
      {123456.0, {true, 12345600, 100}, "123456.00"},
      {2.675, {false, 0, 1}, "  2.67"},  // unknown: the real as held
  };
  for (const Case& c : cases) EXPECT_EQ(ScoreText(c.Real, c.Exact), c.Expected) << c.Real;
}

TEST(ScoreTextTest, AScoreOfAnyLengthIsWrittenWhole) {
  const Text text = ScoreText(1e300);
  ASSERT_EQ(text.size(), 304u);  // 301 integer digits, the point, two decimals
  EXPECT_EQ(text.substr(0, 2), "10");
  EXPECT_EQ(text.substr(text.size() - 3), ".00");
  EXPECT_DOUBLE_EQ(std::strtod(text.c_str(), nullptr), 1e300);
  EXPECT_EQ(ScoreText(-1e300).size(), 305u);
  const std::string line = ReportLine("A", 1e300);
  EXPECT_EQ(line, "    A" + std::string(23, '.') + text);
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

}  // namespace
