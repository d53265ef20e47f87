#include "engine/counter_random.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The published answers of Philox4x32 with ten rounds.
TEST(CounterRandomTest, PhiloxGivesThePublishedBlocks) {
  struct Case {
    PhiloxWords Counter;
    std::uint32_t Key0, Key1;
    PhiloxWords Expected;
  };
  const Case cases[] = {
      {{{0, 0, 0, 0}}, 0, 0, {{0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}}},
      {{{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}}, 0xffffffff, 0xffffffff,
       {{0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}}},
      {{{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344}}, 0xa4093822, 0x299f31d0,
       {{0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}}},
  };
  for (const Case& c : cases) {
    const PhiloxWords out = Philox(c.Counter, c.Key0, c.Key1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.Word[k], c.Expected.Word[k]) << std::hex << c.Key0 << " word " << k;
  }
}

// A sample's draws follow from (seed, stream, sample) alone; another sample,
// stream or seed gives other draws.
TEST(CounterRandomTest, EachSampleHasItsOwnStream) {
  auto first = [](std::uint64_t seed, std::uint32_t stream, std::uint64_t sample) {
    SampleRandom random = SampleStream(seed, stream, sample);
    std::vector<std::uint32_t> draws;
    for (int k = 0; k < 9; ++k) draws.push_back(random.Next());
    return draws;
  };
  const std::vector<std::uint32_t> base = first(1, 0, 5);
  EXPECT_EQ(first(1, 0, 5), base);
  EXPECT_NE(first(1, 0, 6), base);
  EXPECT_NE(first(1, 1, 5), base);
  EXPECT_NE(first(2, 0, 5), base);
  EXPECT_NE(first(1, 0, 5 + (std::uint64_t{1} << 32)), base);  // the sample's high word counts
  EXPECT_NE(first(std::uint64_t{1} << 32 | 1, 0, 5), base);     // and the seed's
  // The ninth draw comes from the third block: blocks are numbered on.
  const PhiloxWords third = Philox({{2, 0, 5, 0}}, 1, 0);
  EXPECT_EQ(base[8], third.Word[0]);
}

// Draws made many at a time (in vector code where the processor has it)
// are bit for bit the draws made one by one, across the ends of blocks and
// batches, also after single words were taken.
TEST(CounterRandomTest, DrawsInBulkAreTheDrawsOneByOne) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{257}, std::size_t{1030}}) {
    for (const int taken : {0, 1, 3}) {
      SampleRandom bulk = SampleStream(11, 2, count), single = bulk;
      for (int k = 0; k < taken; ++k) ASSERT_EQ(bulk.Next(), single.Next());
      std::vector<double> exponentials(count), uniforms(count);
      ExponentialDraws(bulk, exponentials.data(), count);
      UniformDraws(bulk, uniforms.data(), count);
      for (std::size_t k = 0; k < count; ++k) {
        const double u = (static_cast<double>(single.Next()) + 0.5) / 4294967296.0;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(exponentials[k]), std::bit_cast<std::uint64_t>(NegativeLog(u)))
            << count << " " << taken << " " << k;
      }
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(uniforms[k], (static_cast<double>(single.Next()) + 0.5) / 4294967296.0) << k;
      }
      EXPECT_EQ(bulk.Next(), single.Next());
    }
  }
}

TEST(CounterRandomTest, NegativeLogAgreesWithTheLibraryWithinAFewUnits) {
  std::vector<double> points = {1.0, 0.5, 0.25, 0x1p-33, 0.7071067811865476, 0.7071067811865475,
                                0.9999999999, 1e-300, 0.1, 0.3};
  for (std::uint32_t k = 0; k < 200000; ++k) points.push_back(OpenUnit(k * 21473u + 7u));
  for (double u : points) {
    const double expected = -std::log(u);
    EXPECT_NEAR(NegativeLog(u), expected, 4 * std::ldexp(std::fabs(expected), -52) + 1e-300) << u;
  }
  EXPECT_EQ(NegativeLog(1.0), 0.0);
}

TEST(CounterRandomTest, ExponentialAndUniformDrawsHaveTheirMoments) {
  SampleRandom random = SampleStream(42, 3, 0);
  constexpr std::size_t Count = 400000;
  std::vector<double> exponentials(Count), uniforms(Count);
  ExponentialDraws(random, exponentials.data(), Count);
  UniformDraws(random, uniforms.data(), Count);
  double sum = 0, squares = 0, uniformSum = 0;
  for (std::size_t k = 0; k < Count; ++k) {
    ASSERT_GT(exponentials[k], 0);
    ASSERT_GT(uniforms[k], 0);
    ASSERT_LT(uniforms[k], 1);
    sum += exponentials[k];
    squares += exponentials[k] * exponentials[k];
    uniformSum += uniforms[k];
  }
  const double mean = sum / Count, variance = squares / Count - mean * mean;
  // Mean 1 and variance 1; the standard errors are 1/sqrt(Count) and about
  // 2.8/sqrt(Count): five of them allowed.
  EXPECT_NEAR(mean, 1.0, 5 / std::sqrt(Count));
  EXPECT_NEAR(variance, 1.0, 5 * 2.83 / std::sqrt(Count));
  EXPECT_NEAR(uniformSum / Count, 0.5, 5 * 0.289 / std::sqrt(Count));
}

// Every whole number below the bound comes about equally often, for a bound
// that divides 2^32 and for one that leaves an uneven part of almost half.
TEST(CounterRandomTest, DrawBelowIsUniform) {
  for (const std::uint32_t bound : {1u, 7u, 64u, 0x80000001u}) {
    SampleRandom random = SampleStream(9, 0, bound);
    constexpr int Draws = 70000;
    const std::uint32_t cells = bound > 7 && bound != 64 ? 2 : bound;  // halves of a huge bound
    std::vector<int> counts(cells, 0);
    for (int k = 0; k < Draws; ++k) {
      const std::uint32_t draw = DrawBelow(random, bound);
      ASSERT_LT(draw, bound);
      ++counts[cells == bound ? draw : draw / (bound / 2 + 1)];
    }
    const double expected = static_cast<double>(Draws) / cells;
    double chiSquare = 0;
    for (int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    // The 99.99th percentile of chi-square with up to 63 degrees of freedom.
    EXPECT_LT(chiSquare, 115) << bound;
  }
}

}  // namespace
