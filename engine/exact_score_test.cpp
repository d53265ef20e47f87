/*
 * Checks exact 128-bit whole numbers and fractions where they are most easily wrong: at exact
 * halves, on both sides of the 64-bit range and at the ends of the 128-bit one. Fractions are
 * written in braces as a known flag, a numerator and a denominator, and whole numbers as a flag
 * and a value. The rounding functions return whether an answer exists and write it to their second
 * argument, so the loops assert the return value before they compare. The tests share one constant
 * and no changing state, so they can run in any order.
 */
#include "engine/exact_score.h"

#include <gtest/gtest.h>

namespace {

// Every bit but the sign bit, which is 2^127 - 1; adding 1 to it leaves the range.
constexpr WholeNumber Largest = ~WholeNumber{0} & ~(WholeNumber{1} << 127);

TEST(ExactScoreTest, RoundsHundredthsHalfAwayFromZero) {
  struct Case {
    WholeNumber Numerator, Denominator;
    long long Hundredths;
  };
  // 76525/1000 is 7652.5 hundredths and goes up to 7653, while -45/8 is -562.5 and goes down to
  // -563. The pair 1/200 and 1/201 brackets the smallest half: 0.5 hundredths counts as 1, 0.4975
  // as 0.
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
  // 300 is 3 x 100, so the hundredths are -Largest / 3. Largest leaves 1 when divided by 3, less
  // than half, so the truncating division here gives the rounded answer too.
  ASSERT_TRUE(RoundedHundredths({true, -Largest, 300}, hundredths));
  EXPECT_EQ(hundredths, -(Largest / 3));
  // 7 shares no factor with 100, so the product by 100 cannot be avoided and does not fit. In the
  // next line the answer itself, about twice Largest, does not fit.
  EXPECT_FALSE(RoundedHundredths({true, Largest, 7}, hundredths));
  EXPECT_FALSE(RoundedHundredths({true, Largest / 50, 1}, hundredths));
  // 45/8 would round to 563, but a fraction whose flag is false is refused whatever its numbers.
  EXPECT_FALSE(RoundedHundredths({false, 45, 8}, hundredths));
}

// Scores whose numerator x 100 and denominator fit 64 bits are divided in
// 64 bits, the others in 128: both sides of that edge round alike.
TEST(ExactScoreTest, RoundsAlikeOnBothSidesOfSixtyFourBits) {
  // UINT64_MAX / 100 is 184467440737095516, an even number. The halfway cases below rest on that:
  // Edge - 1 over 200 is (Edge - 1) / 2 hundredths, an odd number halved, which rounds away from
  // zero to Edge / 2.
  constexpr WholeNumber Edge = UINT64_MAX / 100;  // the largest numerator divided in 64 bits
  // 2^64, the first value that needs more than 64 bits. Over 200 times itself it is exactly half a
  // hundredth and gives 1; one less in the numerator falls short and gives 0.
  constexpr WholeNumber Wide = WholeNumber{1} << 64;
  struct Case {
    WholeNumber Numerator, Denominator, Hundredths;
  };
  const Case cases[] = {
      {Edge, 1, Edge * 100},
      {Edge + 1, 1, (Edge + 1) * 100},
      {-(Edge + 1), 1, -(Edge + 1) * 100},
      {Edge, Edge, 100},
      {UINT64_MAX, UINT64_MAX, 100},
      // Halfway, away from zero, just within and just past the edge.
      {Edge - 1, 200, Edge / 2},
      {Edge + 1, 200, (Edge + 2) / 2},
      {-(Edge - 1), 200, -(Edge / 2)},
      // Denominators past 64 bits, at and beside a half.
      {Wide, 2 * Wide * 100, 1},
      {Wide - 1, 2 * Wide * 100, 0},
      {3 * Wide, 2 * Wide, 150},
  };
  for (const Case& c : cases) {
    WholeNumber hundredths = 0;
    ASSERT_TRUE(RoundedHundredths({true, c.Numerator, c.Denominator}, hundredths))
        << DecimalText(c.Numerator) << "/" << DecimalText(c.Denominator);
    // Compared as text so that a failure shows both numbers in digits.
    EXPECT_EQ(DecimalText(hundredths), DecimalText(c.Hundredths))
        << DecimalText(c.Numerator) << "/" << DecimalText(c.Denominator);
  }
}

// Products of two 64-bit numbers need no overflow test; wider ones do.
TEST(ExactScoreTest, ProductsAtSixtyFourBitsAreExactAndWiderOnesChecked) {
  const ExactWhole most{true, INT64_MAX}, least{true, INT64_MIN};
  EXPECT_EQ(DecimalText((most * most).Value), DecimalText(WholeNumber{INT64_MAX} * INT64_MAX));
  // 2^126, the largest product two signed 64-bit factors can have, and still half of what 128 bits
  // hold.
  EXPECT_EQ(DecimalText((least * least).Value), "85070591730234615865843651857942052864");
  EXPECT_TRUE((least * least).Known);
  EXPECT_EQ(DecimalText((least * most).Value), DecimalText(WholeNumber{INT64_MIN} * INT64_MAX));
  const ExactWhole past{true, WholeNumber{INT64_MAX} + 1};  // 2^63, one past 64 bits
  EXPECT_TRUE((past * least).Known);                           // -2^126
  // past x past is 2^126 and known; doubling it gives 2^127, one more than Largest, so the check
  // has to catch the second product.
  EXPECT_FALSE((past * past * ExactWhole{true, 2}).Known);     // 2^127
  EXPECT_FALSE((most * ExactWhole{false, 1}).Known);
}

TEST(ExactScoreTest, ArithmeticPastTheRangeIsUnknownExceptTimesZero) {
  // 2^120 leaves room for a factor below 128: times 256 is 2^128 and lost, times -64 is -2^126 and
  // kept.
  const ExactWhole big{true, WholeNumber{1} << 120};
  EXPECT_FALSE((big * ExactWhole{true, 256}).Known);
  EXPECT_FALSE((ExactWhole{true, Largest} + ExactWhole{true, 1}).Known);
  EXPECT_TRUE((ExactWhole{true, Largest} + ExactWhole{true, -1}).Known);
  EXPECT_TRUE((big * ExactWhole{true, -64}).Known);
  const ExactWhole unknown = big * big;
  // Zero times anything is zero, so the result is known again although one factor is not. A sum
  // has no such way back, as the line on unknown + 1 shows.
  const ExactWhole zero = unknown * ExactWhole{true, 0};
  EXPECT_TRUE(zero.Known);
  EXPECT_EQ(zero.Value, 0);
  EXPECT_FALSE((unknown + ExactWhole{true, 1}).Known);
  // 100^19 is 10^38 and fits below about 1.7 x 10^38; 100^20 is 10^40 and does not.
  EXPECT_TRUE(PowerOfHundred(19).Known);
  EXPECT_EQ(DecimalText(PowerOfHundred(19).Value), "1" + std::string(38, '0'));
  EXPECT_FALSE(PowerOfHundred(20).Known);
}

TEST(ExactScoreTest, WritesDecimalDigits) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(-7), "-7");
  EXPECT_EQ(DecimalText(Largest), "170141183460469231731687303715884105727");
  // The lowest value, -2^127, has no positive counterpart in the type, so its digits cannot be had
  // by simply negating it.
  EXPECT_EQ(DecimalText(-Largest - 1), "-170141183460469231731687303715884105728");
  // Either side of the 64-bit range, which is written by the shorter way.
  const WholeNumber top = INT64_MAX, bottom = INT64_MIN;
  EXPECT_EQ(DecimalText(top), "9223372036854775807");
  EXPECT_EQ(DecimalText(top + 1), "9223372036854775808");
  EXPECT_EQ(DecimalText(bottom), "-9223372036854775808");
  EXPECT_EQ(DecimalText(bottom - 1), "-9223372036854775809");
}

TEST(ExactScoreTest, ComparesAddsAndReducesFractions) {
  struct Case {
    ExactScore A, B;
    // The sign of A compared with B; an empty Sum stands for an unknown one.
    int Order;
    const char* Sum;
  };
  // With big = 2^120, (big + 1) / big against big / (big - 1) cross-multiplies to big^2 - 1
  // against big^2: they differ by 1 in numbers near 2^240, so neither 128-bit products nor doubles
  // could order them.
  const WholeNumber big = WholeNumber{1} << 120;
  const Case cases[] = {
      {{true, 1, 3}, {true, 1, 3}, 0, "2/3"},
      {{true, 1, 3}, {true, 2, 6}, 0, "2/3"},
      {{true, -1, 3}, {true, 1, 7}, -1, "-4/21"},
      {{true, 469, 40}, {true, 11, 1}, 1, "909/40"},
      // Cross products past 128 bits: still ordered; the sum is unknown.
      {{true, big + 1, big}, {true, big, big - 1}, -1, ""},
      {{true, -big, 3}, {true, -big + 1, 3}, -1, "-2658455991569831745807614120560689151/3"},
      {{true, Largest, 1}, {true, 1, 1}, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareExact(c.A, c.B), c.Order) << FractionText(c.A) << " " << FractionText(c.B);
    // Swapping the operands must flip the sign and keep a 0.
    EXPECT_EQ(CompareExact(c.B, c.A), -c.Order);
    EXPECT_EQ(FractionText(c.A + c.B), c.Sum) << FractionText(c.A);
  }
  EXPECT_EQ(FractionText(ExactScore{true, 4690, 400} - ExactScore{true, 0, 400}), "469/40");
  EXPECT_EQ(FractionText({true, -300, 100}), "-3");
  EXPECT_EQ(FractionText({true, 0, 7}), "0");
  EXPECT_EQ(FractionText({false, 1, 2}), "");
}

// The square root in hundredths, half away from zero: 0.005 exactly is a
// half, as the spread of two files 0.01 apart has it.
TEST(ExactScoreTest, RoundsSquareRootsToHundredthsExactly) {
  struct Case {
    ExactScore Square;
    long long Hundredths;
  };
  // 4489/40000 is the square of 67/200, so its root is 33.5 hundredths and goes up to 34. The root
  // of 1/40001 lies just under half a hundredth and gives 0.
  const Case cases[] = {
      {{true, 1, 40000}, 1},          // 0.005
      {{true, 1, 40001}, 0},          // just below
      {{true, 64, 25}, 160},          // 1.6
      {{true, 2, 1}, 141},            // 1.41421...
      {{true, 0, 1}, 0},
      {{true, 4489, 40000}, 34},      // 0.335
      {{true, WholeNumber{1} << 100, 1}, 112589990684262400},  // 2^50 x 100
  };
  for (const Case& c : cases) {
    // Starts at -1, so a case that expects 0 passes only if 0 was really written.
    WholeNumber hundredths = -1;
    ASSERT_TRUE(RootHundredths(c.Square, hundredths)) << FractionText(c.Square);
    EXPECT_EQ(hundredths, WholeNumber{c.Hundredths}) << FractionText(c.Square);
  }
  WholeNumber unused = 0;
  // A negative square has no root, and an unknown one is refused like any other unknown fraction.
  EXPECT_FALSE(RootHundredths({true, -1, 4}, unused));
  EXPECT_FALSE(RootHundredths({false, 1, 4}, unused));
}

}  // namespace
