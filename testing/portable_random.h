// Test support: draws for the tests' random cases that come out the same
// under every standard library. The output of std::mt19937 is fixed by the
// standard, but its distributions are not (libstdc++ and libc++ turn the
// same draws into other numbers), so a seed would name another case on
// another machine; these transforms are our own.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>

// A whole number from `low` to `high`, both included, each equally likely:
// the draws that fall into the uneven top part of 2^32 are drawn again.
template <typename Whole>
Whole DrawBetween(std::mt19937& random, Whole low, Whole high) {
  static_assert(std::is_integral_v<Whole>);
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) -
                                                        static_cast<std::int64_t>(low)) + 1;
  const std::uint64_t whole = std::uint64_t{1} << 32;
  if (span >= whole) return static_cast<Whole>(static_cast<std::int64_t>(low) + random());
  const std::uint64_t limit = whole / span * span;
  std::uint64_t draw = random();
  while (draw >= limit) draw = random();
  return static_cast<Whole>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(draw % span));
}

// A real uniform on [0, 1), from 53 bits of two draws.
inline double DrawUnit(std::mt19937& random) {
  const std::uint64_t high = random() >> 5;  // 27 bits
  const std::uint64_t low = random() >> 6;   // 26 bits
  return static_cast<double>((high << 26) | low) / 9007199254740992.0;  // 2^53
}

// A real uniform on [low, high).
inline double DrawUniform(std::mt19937& random, double low, double high) {
  return low + (high - low) * DrawUnit(random);
}

// An exponential draw with mean 1: -log U, U on (0, 1].
inline double DrawExponential(std::mt19937& random) { return -std::log(1.0 - DrawUnit(random)); }
