#include "bench/sampling_floor.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t Count = 1 << 16;  // in the first cache levels
constexpr int Rounds = 200;

// A uniform draw on (0, 1) from a counter: the 32-bit finaliser of a
// common hash, as a cheap generator of its own quality would make it.
[[gnu::always_inline]] inline double CheapUniform(std::uint32_t counter) {
  std::uint32_t x = counter * 0x9E3779B9u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return (static_cast<double>(static_cast<std::int32_t>(x ^ 0x80000000u)) + 2147483648.5) * 0x1p-32;
}

// -log(u) without a division: the exponent apart, log(1 + f) for the
// mantissa 1 + f by a polynomial of degree 10 (its coefficients need not
// be good ones: the cost is what is measured).
[[gnu::always_inline]] inline double CheapNegativeLog(double u) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(u);
  const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  const double e = static_cast<double>(static_cast<std::int64_t>(bits >> 52) - 1023);
  const double f = m - 1;
  double p = -0.0053;
  for (double c : {0.025, -0.06, 0.1, -0.14, 0.17, -0.2, 0.25, -0.33, 0.5, -1.0}) p = p * f + c;
  return -(e * 0.6931471805599453 + f * p);
}

double Nanoseconds(std::chrono::steady_clock::time_point start, double operations) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / operations;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VECTOR_TARGET [[gnu::target("arch=x86-64-v3")]]
#else
#define VECTOR_TARGET
#endif

VECTOR_TARGET double UniformNanoseconds(std::vector<double>& out) {
  double best = 1e9;
  for (int round = 0; round < Rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t base = static_cast<std::uint32_t>(round) * static_cast<std::uint32_t>(Count);
    for (std::size_t k = 0; k < Count; ++k) out[k] = CheapUniform(base + static_cast<std::uint32_t>(k));
    best = std::min(best, Nanoseconds(start, Count));
  }
  return best;
}

VECTOR_TARGET double ExponentialNanoseconds(std::vector<double>& out) {
  double best = 1e9;
  for (int round = 0; round < Rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t base = static_cast<std::uint32_t>(round) * static_cast<std::uint32_t>(Count);
    for (std::size_t k = 0; k < Count; ++k) {
      out[k] = CheapNegativeLog(CheapUniform(base + static_cast<std::uint32_t>(k)));
    }
    best = std::min(best, Nanoseconds(start, Count));
  }
  return best;
}

// Multiply-adds at the peak: sixteen independent sums of weight x value
// over values in the first cache level, fused where the processor can.
VECTOR_TARGET double MultiplyAddNanoseconds(const std::vector<double>& weights, double& sink) {
  double best = 1e9;
  constexpr int Sums = 16;
  for (int round = 0; round < Rounds; ++round) {
    double acc[Sums] = {};
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k + Sums <= Count; k += Sums) {
      for (int s = 0; s < Sums; ++s) acc[s] = __builtin_fma(weights[k + s], 1.0001, acc[s]);
    }
    best = std::min(best, Nanoseconds(start, Count));
    for (double a : acc) sink += a;
  }
  return best;
}

}  // namespace

SamplingFloor EstimateSamplingFloor(const SamplingWork& work, int processors) {
  std::vector<double> scratch(Count, 0.5);
  double sink = 0;
  SamplingFloor floor;
  floor.UniformNanoseconds = UniformNanoseconds(scratch);
  floor.ExponentialNanoseconds = ExponentialNanoseconds(scratch);
  floor.MultiplyAddNanoseconds = MultiplyAddNanoseconds(scratch, sink);
  const double samples = static_cast<double>(work.Samples);
  const double weights = static_cast<double>(work.DrawnWeights);
  const double products = static_cast<double>(work.Products) * work.Options;
  // Each of the two weights models draws every weight, scales it to its
  // group's sum (a multiply-add for the total, one for the scaling) and
  // forms every product; the bootstrap draws the files and adds up their
  // scores.
  const double perSampleWeights = weights * floor.ExponentialNanoseconds + weights * floor.UniformNanoseconds +
                                  2 * (2 * weights + products) * floor.MultiplyAddNanoseconds;
  const double perSampleFiles = static_cast<double>(work.Files) *
                                (floor.UniformNanoseconds + work.Options * floor.MultiplyAddNanoseconds);
  floor.CpuMilliseconds = samples * (perSampleWeights + perSampleFiles) / 1e6 + (sink == 42 ? 1e-9 : 0);
  floor.WallMilliseconds = floor.CpuMilliseconds / std::max(1, processors);
  return floor;
}
