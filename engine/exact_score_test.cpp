#include "engine/exact_score.h"

#include <gtest/gtest.h>

namespace {

constexpr WholeNumber Largest = ~WholeNumber{0} & ~(WholeNumber{1} << 127);

TEST(ExactScoreTest, RoundsHundredthsHalfAwayFromZero) {
  struct Case {
    WholeNumber Numerator, Denominator;
    long long Hundredths;
  };
  const Case cases[] = {
      {76525, 1000, 7653}, {67535, 1000, 6754}, {45, 8, 563},   {-45, 8, -563},
      {2675, 1000, 268},   {1, 3, 33},          {2, 3, 67},     {-1, 200, -1},
      {1, 201, 0},         {-1, 201, 0},        {0, 7, 0},      {123456789, 1, 12345678900},
  };
  for (const Case& c : cases) {
    WholeNumber hundredths = 0;
    ASSERT_TRUE(RoundedHundredths({true, c.Numerator, c.Denominator}, hundredths))
        << DecimalText(c.Numerator) << "/" << DecimalText(c.Denominator);
    EXPECT_EQ(hundredths, WholeNumber{c.Hundredths})
        << DecimalText(c.Numerator) << "/" << DecimalText(c.Denominator);
  }
}

TEST(ExactScoreTest, NumeratorsNear128BitsStillRoundOrAreRefused) {
  WholeNumber hundredths = 0;
  // x 100 would overflow; a denominator that is a multiple of 100 still works.
  ASSERT_TRUE(RoundedHundredths({true, Largest, 100}, hundredths));
  EXPECT_EQ(hundredths, Largest);
  ASSERT_TRUE(RoundedHundredths({true, -Largest, 300}, hundredths));
  EXPECT_EQ(hundredths, -(Largest / 3));
  EXPECT_FALSE(RoundedHundredths({true, Largest, 7}, hundredths));
  EXPECT_FALSE(RoundedHundredths({true, Largest / 50, 1}, hundredths));
  EXPECT_FALSE(RoundedHundredths({false, 45, 8}, hundredths));
}

TEST(ExactScoreTest, ArithmeticPastTheRangeIsUnknownExceptTimesZero) {
  const ExactWhole big{true, WholeNumber{1} << 120};
  EXPECT_FALSE((big * ExactWhole{true, 256}).Known);
  EXPECT_FALSE((ExactWhole{true, Largest} + ExactWhole{true, 1}).Known);
  EXPECT_TRUE((ExactWhole{true, Largest} + ExactWhole{true, -1}).Known);
  EXPECT_TRUE((big * ExactWhole{true, -64}).Known);
  const ExactWhole unknown = big * big;
  const ExactWhole zero = unknown * ExactWhole{true, 0};
  EXPECT_TRUE(zero.Known);
  EXPECT_EQ(zero.Value, 0);
  EXPECT_FALSE((unknown + ExactWhole{true, 1}).Known);
  EXPECT_TRUE(PowerOfHundred(19).Known);
  EXPECT_EQ(DecimalText(PowerOfHundred(19).Value), "1" + std::string(38, '0'));
  EXPECT_FALSE(PowerOfHundred(20).Known);
}

TEST(ExactScoreTest, WritesDecimalDigits) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(-7), "-7");
  EXPECT_EQ(DecimalText(Largest), "170141183460469231731687303715884105727");
  EXPECT_EQ(DecimalText(-Largest - 1), "-170141183460469231731687303715884105728");
}

}  // namespace
