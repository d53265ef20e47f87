/*
 * Checks the sign CompareProducts gives, first on chosen products around and past 128 bits, where
 * carries, signs and zeros matter, then on 20,000 random sets small enough for plain
 * multiplication to supply the expected answer.
 */
#include "engine/wide_product.h"

#include <cstdint>
#include <random>

#include <gtest/gtest.h>

namespace {

constexpr WholeNumber One = 1;

TEST(WideProductTest, ProductsPastOneHundredAndTwentyEightBitsCompareRight) {
  const WholeNumber big = One << 100;
  const WholeNumber largest = static_cast<WholeNumber>(~static_cast<unsigned __int128>(0) >> 1);
  struct Case {
    WholeNumber A, B, C, D;
    int Sign;
  };
  const Case cases[] = {
      {big + 1, big - 1, big, big, -1},          // 2^200 - 1 against 2^200
      {big, big, big + 1, big - 1, 1},
      {-(big + 1), big - 1, -big, big, 1},       // the negatives turn the order
      {largest, largest, largest, largest, 0},
      {largest, largest, largest, largest - 1, 1},
      {-largest, largest, largest, -largest, 0},
      {0, largest, -1, 1, 1},
      {0, -5, 0, 7, 0},
      {One << 64, One << 64, One << 63, One << 65, 0},  // 2^128 both
      {(One << 64) + 1, (One << 64) - 1, One << 64, One << 64, -1},  // a carry across the word
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareProducts(c.A, c.B, c.C, c.D), c.Sign)
        << DecimalText(c.A) << " x " << DecimalText(c.B) << " against " << DecimalText(c.C) << " x "
        << DecimalText(c.D);
  }
  // Where the products fit, they are the plain products.
  std::mt19937_64 random(5);
  for (int k = 0; k < 20000; ++k) {
    // Shifts of 0 to 62 bits spread the sizes from full 64-bit values down to -2 to 1; even the
    // largest product, 2^126, fits.
    const WholeNumber a = static_cast<std::int64_t>(random()) >> (random() % 63);
    const WholeNumber b = static_cast<std::int64_t>(random()) >> (random() % 63);
    const WholeNumber c = static_cast<std::int64_t>(random()) >> (random() % 63);
    // Every seventh d is a x b / c, which brings c x d within |c| of a x b and so tests near ties;
    // a zero c is replaced by 1 as the divisor.
    const WholeNumber d = k % 7 == 0 ? a * b / (c == 0 ? 1 : c) : static_cast<std::int64_t>(random()) >> 40;
    const WholeNumber left = a * b, right = c * d;
    ASSERT_EQ(CompareProducts(a, b, c, d), left < right ? -1 : left > right ? 1 : 0) << k;
  }
}

}  // namespace
