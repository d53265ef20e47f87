/*
 * Computes with fractions of 128-bit whole numbers: adds, compares and reduces them, and turns
 * them into rounded hundredths or text. A result that will not fit is reported through Known, a
 * false return or an empty string, so callers test that before they use the value. Signed numbers
 * pass through MagnitudeOf before division or wide multiplication. Comparison and the square root
 * decide on 256-bit products, where a cross product cannot overflow.
 */
#include "engine/exact_score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {
using Magnitude = WholeMagnitude;
}  // namespace

ExactWhole Absolute(ExactWhole a) {
  if (!a.Known || a.Value >= 0) return a;
  // The checked product turns the lowest value, -2^127, into an unknown; a plain minus would
  // overflow.
  return ExactWhole{true, -1} * a;
}

ExactWhole PowerOfHundred(int exponent) {
  ExactWhole power{true, 1};
  // 100^19 = 10^38 is the last power that fits; from exponent 20 the result is unknown and the
  // loop stops early.
  for (int k = 0; k < exponent && power.Known; ++k) power = power * ExactWhole{true, 100};
  return power;
}

// score x 100 = q + r / d with 0 <= r < d on the magnitudes; the half is
// reached when r >= d - r, which cannot overflow as 2r might.
bool RoundedHundredths(const ExactScore& score, WholeNumber& hundredths) {
  if (!score.Known || score.Denominator <= 0) return false;
  Magnitude numerator = MagnitudeOf(score.Numerator);
  Magnitude denominator = static_cast<Magnitude>(score.Denominator);
  // The first bound keeps the product with 100 from wrapping in 64 bits.
  if (numerator <= UINT64_MAX / 100 && denominator <= UINT64_MAX) {
    // The same division in 64 bits, where most scores fall.
    const std::uint64_t small = static_cast<std::uint64_t>(numerator) * 100;
    const std::uint64_t divisor = static_cast<std::uint64_t>(denominator);
    std::uint64_t quotient = small / divisor;
    const std::uint64_t remainder = small % divisor;
    // For 3061/40 = 76.525, 306100 / 40 leaves 7652 and remainder 20; 20 >= 40 - 20 rounds up to
    // 7653. The sign returns afterwards, so -76.525 gives -7653.
    if (remainder >= divisor - remainder) ++quotient;
    hundredths = score.Numerator < 0 ? -static_cast<WholeNumber>(quotient) : static_cast<WholeNumber>(quotient);
    return true;
  }
  Magnitude scaled;
  if (__builtin_mul_overflow(numerator, Magnitude{100}, &scaled)) {
    // Dividing the denominator by 100 gives the same ratio as scaling the numerator, but only when
    // it divides evenly.
    if (denominator % 100 != 0) return false;
    denominator /= 100;
    scaled = numerator;
  }
  Magnitude quotient = scaled / denominator;
  const Magnitude remainder = scaled % denominator;
  if (remainder >= denominator - remainder) ++quotient;
  // The mask is 2^127 - 1, the largest signed value, so the cast and the negation below cannot
  // overflow.
  if (quotient > static_cast<Magnitude>(~WholeNumber{0} & ~(WholeNumber{1} << 127))) return false;
  hundredths = score.Numerator < 0 ? -static_cast<WholeNumber>(quotient)
                                   : static_cast<WholeNumber>(quotient);
  return true;
}

std::string DecimalText(WholeNumber value) {
  if (value >= INT64_MIN && value <= INT64_MAX) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
    return std::string(digits, end.ptr);
  }
  // The digits come out lowest first, so the minus sign goes in last and the reversal puts it in
  // front.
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

namespace {

// A product of two magnitudes in 256 bits, for comparisons that would
// overflow in 128.
struct WideProduct {
  // The product is High x 2^128 + Low.
  Magnitude High = 0, Low = 0;
};

WideProduct Multiply(Magnitude a, Magnitude b) {
  constexpr Magnitude Half = ~std::uint64_t{0};
  const Magnitude a0 = a & Half, a1 = a >> 64, b0 = b & Half, b1 = b >> 64;
  const Magnitude low = a0 * b0, middle1 = a1 * b0, middle2 = a0 * b1, high = a1 * b1;
  // Three terms below 2^64 are summed, so the carry into High is found without overflow. Low can
  // simply wrap, since it is the product modulo 2^128.
  const Magnitude carry = ((low >> 64) + (middle1 & Half) + (middle2 & Half)) >> 64;
  WideProduct product;
  product.Low = a * b;
  product.High = high + (middle1 >> 64) + (middle2 >> 64) + carry;
  return product;
}

int CompareWide(const WideProduct& a, const WideProduct& b) {
  if (a.High != b.High) return a.High < b.High ? -1 : 1;
  if (a.Low != b.Low) return a.Low < b.Low ? -1 : 1;
  return 0;
}


// a / b + c / d over the common denominator, or unknown.
ExactScore Combine(const ExactScore& a, const ExactScore& b, bool subtract) {
  if (!a.Known || !b.Known) return {};
  ExactScore result;
  WholeNumber left = a.Numerator, right = b.Numerator;
  result.Denominator = a.Denominator;
  // Equal denominators skip the multiplications, so long sums over one denominator do not grow it.
  // Otherwise 1/4 + 1/6 becomes 6/24 + 4/24 = 10/24, left unreduced.
  if (a.Denominator != b.Denominator &&
      (__builtin_mul_overflow(a.Numerator, b.Denominator, &left) ||
       __builtin_mul_overflow(b.Numerator, a.Denominator, &right) ||
       __builtin_mul_overflow(a.Denominator, b.Denominator, &result.Denominator))) {
    return {};
  }
  result.Known = subtract ? !__builtin_sub_overflow(left, right, &result.Numerator)
                          : !__builtin_add_overflow(left, right, &result.Numerator);
  return result;
}

}  // namespace

ExactScore operator+(const ExactScore& a, const ExactScore& b) { return Combine(a, b, false); }
ExactScore operator-(const ExactScore& a, const ExactScore& b) { return Combine(a, b, true); }
ExactScore operator-(const ExactScore& a) { return ExactScore{true, 0, a.Denominator} - a; }

int CompareExact(const ExactScore& a, const ExactScore& b) {
  if (a.Denominator == b.Denominator) {
    return a.Numerator < b.Numerator ? -1 : a.Numerator > b.Numerator ? 1 : 0;
  }
  // Cross products compare sizes only, so signs are settled first and the order flips for two
  // negatives: -1/2 against -1/3 gives 3 > 2, hence -1. This relies on positive denominators.
  const bool aNegative = a.Numerator < 0, bNegative = b.Numerator < 0;
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  const int sign = aNegative ? -1 : 1;
  const int magnitudes =
      CompareWide(Multiply(MagnitudeOf(a.Numerator), static_cast<Magnitude>(b.Denominator)),
                  Multiply(MagnitudeOf(b.Numerator), static_cast<Magnitude>(a.Denominator)));
  return sign * magnitudes;
}

ExactScore Reduced(const ExactScore& score) {
  if (!score.Known || score.Denominator <= 0) return score;
  const Magnitude divisor =
      GreatestCommonDivisor(MagnitudeOf(score.Numerator), static_cast<Magnitude>(score.Denominator));
  if (divisor <= 1) return score;
  // The divisor is no larger than the denominator, so it fits the signed type. A zero numerator
  // gives the denominator itself, making 0/40 into 0/1.
  const WholeNumber whole = static_cast<WholeNumber>(divisor);
  return {true, score.Numerator / whole, score.Denominator / whole};
}

std::string FractionText(const ExactScore& score) {
  if (!score.Known || score.Denominator <= 0) return "";
  const ExactScore lowest = Reduced(score);
  if (lowest.Denominator == 1) return DecimalText(lowest.Numerator);
  return DecimalText(lowest.Numerator) + "/" + DecimalText(lowest.Denominator);
}

// h is the square root in hundredths, rounded half away from zero, when
// (2h - 1)^2 <= 40000 x square < (2h + 1)^2; with square = n / d that is
// (2h - 1)^2 x d <= 40000 x n < (2h + 1)^2 x d, tested in 256 bits from a
// first guess in floating point.
bool RootHundredths(const ExactScore& square, WholeNumber& hundredths) {
  if (!square.Known || square.Numerator < 0 || square.Denominator <= 0) return false;
  // Lowest terms let more scores pass the range test on n x 40000.
  const ExactScore lowest = Reduced(square);
  const Magnitude n = static_cast<Magnitude>(lowest.Numerator);
  const Magnitude d = static_cast<Magnitude>(lowest.Denominator);
  constexpr Magnitude Scale = 40000;
  if (n > (~Magnitude{0}) / Scale) return false;
  const WideProduct target = Multiply(n * Scale, 1);
  const double guess = std::sqrt(static_cast<double>(n) / static_cast<double>(d)) * 100;
  if (!(guess < 0x1p60)) return false;
  // Odd bounds 2h - 1 and 2h + 1 stay below 2^62, so their squares fit.
  auto below = [&](Magnitude h) {  // (2h - 1)^2 x d <= target
    // At 0 the unsigned 2h - 1 would wrap.
    if (h == 0) return true;
    const Magnitude odd = 2 * h - 1;
    return CompareWide(Multiply(odd * odd, d), target) <= 0;
  };
  // The loops correct the guess to the largest h that passes. For 2/1 the target is 80000: 281^2 =
  // 78961 passes and 283^2 = 80089 does not, so h stays 141.
  Magnitude h = static_cast<Magnitude>(guess);
  while (h > 0 && !below(h)) --h;
  while (below(h + 1)) ++h;
  hundredths = static_cast<WholeNumber>(h);
  return true;
}

WholeMagnitude MagnitudeOf(WholeNumber value) {
  // Negating after the cast wraps in unsigned arithmetic, so -2^127 correctly gives 2^127.
  return value < 0 ? WholeMagnitude{0} - static_cast<WholeMagnitude>(value) : static_cast<WholeMagnitude>(value);
}

WholeMagnitude GreatestCommonDivisor(WholeMagnitude a, WholeMagnitude b) {
  // Euclid's algorithm: 7040 and 100 go to 100 and 40, 40 and 20, then 20 and 0, giving 20. A
  // smaller first argument is swapped by the first round.
  while (b != 0) {
    const WholeMagnitude rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}
