// Exact scores. With whole-number values and weights every score is a
// fraction of whole numbers; where those fit in 128 bits, the report rounds
// that fraction rather than the computed real, so a score such as 76.525 is
// not mistaken for the 76.5249999... a double holds.
#pragma once

#include <cstdint>
#include <string>

using WholeNumber = __int128;

// A whole number, or none where the arithmetic would leave 128 bits.
struct ExactWhole {
  bool Known = true;
  WholeNumber Value = 0;
};

// In the header, since the analysis forms millions of them.
inline ExactWhole operator+(ExactWhole a, ExactWhole b) {
  ExactWhole sum;
  sum.Known = a.Known && b.Known && !__builtin_add_overflow(a.Value, b.Value, &sum.Value);
  return sum;
}

// Whether a whole number fits 64 bits, where a product of two cannot leave
// 128 and needs no test.
inline bool FitsInt64(WholeNumber value) { return value >= INT64_MIN && value <= INT64_MAX; }

// 0 times anything is a known 0.
inline ExactWhole operator*(ExactWhole a, ExactWhole b) {
  if ((a.Known && a.Value == 0) || (b.Known && b.Value == 0)) return {};
  ExactWhole product;
  if (a.Known && b.Known && FitsInt64(a.Value) && FitsInt64(b.Value)) {
    product.Value = a.Value * b.Value;
    return product;
  }
  product.Known = a.Known && b.Known && !__builtin_mul_overflow(a.Value, b.Value, &product.Value);
  return product;
}

// |a|, or none where it leaves 128 bits.
ExactWhole Absolute(ExactWhole a);

// 100 to the power `exponent` (from 0), or none past 128 bits.
ExactWhole PowerOfHundred(int exponent);

// A score as Numerator / Denominator (Denominator > 0); not Known where the
// whole numbers ran out of range.
struct ExactScore {
  bool Known = false;
  WholeNumber Numerator = 0;
  WholeNumber Denominator = 1;
};

// The score in hundredths, rounded half away from zero; false when the
// score is not known or its hundredths leave 128 bits.
bool RoundedHundredths(const ExactScore& score, WholeNumber& hundredths);

// Decimal digits of a whole number, a minus sign in front of a negative one.
std::string DecimalText(WholeNumber value);

// The sum and the difference of two scores; not known where either is not
// or the result leaves 128 bits. Scores over the same denominator (as every
// score of one ranking is) keep it.
ExactScore operator+(const ExactScore& a, const ExactScore& b);
ExactScore operator-(const ExactScore& a, const ExactScore& b);
ExactScore operator-(const ExactScore& a);

// -1, 0 or 1 as a is less than, equal to or greater than b; both known.
int CompareExact(const ExactScore& a, const ExactScore& b);

// The score in lowest terms.
ExactScore Reduced(const ExactScore& score);

// The size of a whole number, and the greatest common divisor of two sizes
// (0 only when both are 0).
using WholeMagnitude = unsigned __int128;
WholeMagnitude MagnitudeOf(WholeNumber value);
WholeMagnitude GreatestCommonDivisor(WholeMagnitude a, WholeMagnitude b);

// The score as a fraction in lowest terms, "469/40", or its whole number,
// "70"; empty when it is not known.
std::string FractionText(const ExactScore& score);

// The square root of the score in hundredths, rounded half away from zero;
// false when the score is not known, negative, or too large for the test.
bool RootHundredths(const ExactScore& square, WholeNumber& hundredths);
