#include "engine/counter_random.h"

#include <bit>

namespace {

constexpr std::uint32_t Multiplier0 = 0xD2511F53u, Multiplier1 = 0xCD9E8D57u;
constexpr std::uint32_t KeyStep0 = 0x9E3779B9u, KeyStep1 = 0xBB67AE85u;

// The logarithm of 2 in two parts: the first has trailing zeros enough that
// its product with any exponent of a double is exact.
const double Log2High = std::bit_cast<double>(std::uint64_t{0x3FE62E42FEE00000});
const double Log2Low = std::bit_cast<double>(std::uint64_t{0x3DEA39EF35793C76});
const double RootTwo = 1.4142135623730951;

// 2 / (2k + 1) for k from 0 to 10: the coefficients of the series below.
constexpr double SeriesCoefficient[11] = {2.0,      2.0 / 3,  2.0 / 5,  2.0 / 7,
                                          2.0 / 9,  2.0 / 11, 2.0 / 13, 2.0 / 15,
                                          2.0 / 17, 2.0 / 19, 2.0 / 21};

void Fill(SampleRandom& random) {
  const PhiloxWords counter{{random.Block, random.Stream, static_cast<std::uint32_t>(random.Sample),
                             static_cast<std::uint32_t>(random.Sample >> 32)}};
  random.Buffer = Philox(counter, random.Key[0], random.Key[1]);
  ++random.Block;
  random.Used = 0;
}

}  // namespace

PhiloxWords Philox(PhiloxWords counter, std::uint32_t key0, std::uint32_t key1) {
  std::uint32_t* c = counter.Word;
  for (int round = 0; round < 10; ++round) {
    if (round > 0) {
      key0 += KeyStep0;
      key1 += KeyStep1;
    }
    const std::uint64_t product0 = static_cast<std::uint64_t>(Multiplier0) * c[0];
    const std::uint64_t product1 = static_cast<std::uint64_t>(Multiplier1) * c[2];
    const std::uint32_t next[4] = {static_cast<std::uint32_t>(product1 >> 32) ^ c[1] ^ key0,
                                   static_cast<std::uint32_t>(product1),
                                   static_cast<std::uint32_t>(product0 >> 32) ^ c[3] ^ key1,
                                   static_cast<std::uint32_t>(product0)};
    for (int k = 0; k < 4; ++k) c[k] = next[k];
  }
  return counter;
}

std::uint32_t SampleRandom::Next() {
  if (Used == 4) Fill(*this);
  return Buffer.Word[Used++];
}

SampleRandom SampleStream(std::uint64_t seed, std::uint32_t stream, std::uint64_t sample) {
  SampleRandom random;
  random.Key[0] = static_cast<std::uint32_t>(seed);
  random.Key[1] = static_cast<std::uint32_t>(seed >> 32);
  random.Stream = stream;
  random.Sample = sample;
  return random;
}

// u = m x 2^e with m within [sqrt(1/2), sqrt(2)), taken from the bits; then
// log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, summed as the
// series s (2 + 2/3 z + 2/5 z^2 + ...) in z = s^2 up to z^10, past which the
// terms fall below 2^-55 of the sum.
double NegativeLog(double u) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(u);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  if (m >= RootTwo) {
    m = m * 0.5;
    exponent += 1;
  }
  const double f = m - 1;  // exact: m lies within a factor of 2 of 1
  const double s = f / (2 + f);
  const double z = s * s;
  double series = SeriesCoefficient[10];
  for (int k = 9; k >= 1; --k) series = series * z + SeriesCoefficient[k];
  const double logM = s * SeriesCoefficient[0] + s * (z * series);
  const double e = exponent;
  return -(e * Log2High + (e * Log2Low + logM));
}

void ExponentialDraws(SampleRandom& random, double* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = NegativeLog(OpenUnit(random.Next()));
}

void UniformDraws(SampleRandom& random, double* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = OpenUnit(random.Next());
}

std::uint32_t DrawBelow(SampleRandom& random, std::uint32_t bound) {
  std::uint64_t product = static_cast<std::uint64_t>(random.Next()) * bound;
  if (static_cast<std::uint32_t>(product) < bound) {
    const std::uint32_t uneven = (0u - bound) % bound;
    while (static_cast<std::uint32_t>(product) < uneven) {
      product = static_cast<std::uint64_t>(random.Next()) * bound;
    }
  }
  return static_cast<std::uint32_t>(product >> 32);
}
