// Random numbers that do not depend on threads, compilers or machines.
//
// Philox4x32 with ten rounds is a counter-based generator: each block of
// four 32-bit words is a fixed function of a key and a counter, so the draws
// of one sample follow from (seed, sample) alone, whichever thread makes
// them and in whatever order. The transforms to uniform and exponential
// draws are written here with the basic operations only, which IEEE
// arithmetic rounds the same everywhere, rather than taken from a standard
// library whose distributions and logarithms differ between
// implementations. (The files of the sampling are compiled without
// contracted multiply-adds for the same reason.)
#pragma once

#include <cstddef>
#include <cstdint>

struct PhiloxWords {
  std::uint32_t Word[4];
};

// The block for `counter` under the key (key0, key1).
PhiloxWords Philox(PhiloxWords counter, std::uint32_t key0, std::uint32_t key1);

// The draws of one sample: the key is the seed, the counter the block
// number, the stream (one per model) and the sample's number.
struct SampleRandom {
  std::uint32_t Key[2] = {0, 0};
  std::uint32_t Stream = 0;
  std::uint64_t Sample = 0;
  std::uint32_t Block = 0;  // the next block to make
  PhiloxWords Buffer{};
  int Used = 4;             // words of Buffer already handed out

  std::uint32_t Next();
};

SampleRandom SampleStream(std::uint64_t seed, std::uint32_t stream, std::uint64_t sample);

// A 32-bit draw as a number in the open interval (0, 1): (draw + 1/2) / 2^32,
// the draw converted through a signed word, which vector code converts
// directly; every step is exact.
inline double OpenUnit(std::uint32_t draw) {
  return (static_cast<double>(static_cast<std::int32_t>(draw ^ 0x80000000u)) + 2147483648.5) * 0x1p-32;
}

// -log(u) for a normal positive u, from its binary exponent and a series
// for the logarithm of its mantissa; within a few units in the last place.
double NegativeLog(double u);

// `count` exponential draws with mean 1 (-log U each) into `out`.
void ExponentialDraws(SampleRandom& random, double* out, std::size_t count);

// `count` draws uniform on (0, 1) into `out`.
void UniformDraws(SampleRandom& random, double* out, std::size_t count);

// A whole number uniform from 0 to below `bound` (at least 1), without the
// bias of a remainder: the draw times the bound, redrawn in the rare case
// that its low word falls into the uneven part.
std::uint32_t DrawBelow(SampleRandom& random, std::uint32_t bound);
