// A figure the calculator shows: the real the engine computed and, where it
// is in range, the same quantity as an exact fraction. Every face writes a
// figure through FigureText, so that its two decimals are the exact
// fraction's, rounded half away from zero as the ranking's are; the real is
// what JSON gives in full and what a drawing is scaled by.
#pragma once

#include <string>

#include "engine/exact_score.h"

// The fraction comes first, so that the real and the flag fill the rest of
// its alignment: lists of many figures stay smaller.
struct Figure {
  ExactScore Exact;   // not Known where out of range
  double Real = 0;
  bool Root = false;  // the figure is the square root of Exact (a standard deviation)

  Figure() = default;
  explicit Figure(double real) : Real(real) {}  // a figure without its fraction
  Figure(double real, const ExactScore& exact) : Exact(exact), Real(real) {}
};

// Sums and differences, exact where both fractions are known.
Figure operator+(const Figure& a, const Figure& b);
Figure operator-(const Figure& a, const Figure& b);
Figure operator-(const Figure& a);

// a < b, by the fractions where both are known, by the reals otherwise.
bool Below(const Figure& a, const Figure& b);

// The figure with two decimals, without blanks: "11.73", "-0.50", "nan".
std::string FigureText(const Figure& figure);

// The exact value as a fraction in lowest terms ("469/40", "70"); for a
// square root, the fraction of its square. Empty where it is not known.
std::string FractionText(const Figure& figure);
