#include "engine/score_text.h"

#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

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

}  // namespace
