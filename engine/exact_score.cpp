#include "engine/exact_score.h"

#include <algorithm>

namespace {
using Magnitude = unsigned __int128;

Magnitude MagnitudeOf(WholeNumber value) {
  return value < 0 ? Magnitude{0} - static_cast<Magnitude>(value) : static_cast<Magnitude>(value);
}
}  // namespace

ExactWhole operator+(ExactWhole a, ExactWhole b) {
  ExactWhole sum;
  sum.Known = a.Known && b.Known && !__builtin_add_overflow(a.Value, b.Value, &sum.Value);
  return sum;
}

ExactWhole operator*(ExactWhole a, ExactWhole b) {
  if ((a.Known && a.Value == 0) || (b.Known && b.Value == 0)) return {};
  ExactWhole product;
  product.Known = a.Known && b.Known && !__builtin_mul_overflow(a.Value, b.Value, &product.Value);
  return product;
}

ExactWhole PowerOfHundred(int exponent) {
  ExactWhole power{true, 1};
  for (int k = 0; k < exponent && power.Known; ++k) power = power * ExactWhole{true, 100};
  return power;
}

// score x 100 = q + r / d with 0 <= r < d on the magnitudes; the half is
// reached when r >= d - r, which cannot overflow as 2r might.
bool RoundedHundredths(const ExactScore& score, WholeNumber& hundredths) {
  if (!score.Known || score.Denominator <= 0) return false;
  Magnitude numerator = MagnitudeOf(score.Numerator);
  Magnitude denominator = static_cast<Magnitude>(score.Denominator);
  Magnitude scaled;
  if (__builtin_mul_overflow(numerator, Magnitude{100}, &scaled)) {
    if (denominator % 100 != 0) return false;
    denominator /= 100;
    scaled = numerator;
  }
  Magnitude quotient = scaled / denominator;
  const Magnitude remainder = scaled % denominator;
  if (remainder >= denominator - remainder) ++quotient;
  if (quotient > static_cast<Magnitude>(~WholeNumber{0} & ~(WholeNumber{1} << 127))) return false;
  hundredths = score.Numerator < 0 ? -static_cast<WholeNumber>(quotient)
                                   : static_cast<WholeNumber>(quotient);
  return true;
}

std::string DecimalText(WholeNumber value) {
  Magnitude magnitude = MagnitudeOf(value);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}
