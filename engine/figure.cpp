/*
 * Calculates, compares and writes figures by their exact fractions where these serve, by their
 * reals otherwise; Combined decides whether a result keeps its fraction.
 */
#include "engine/figure.h"

#include "engine/score_text.h"
#include "model/text.h"

namespace {

Figure Combined(const Figure& a, const Figure& b, double real, const ExactScore& exact) {
  Figure result(real);
  // A root's Exact holds its square, and squares do not add: 2 + 3 is 5, not the root of 4 + 9.
  if (!a.Root && !b.Root) result.Exact = exact;
  return result;
}

}  // namespace

Figure operator+(const Figure& a, const Figure& b) {
  return Combined(a, b, a.Real + b.Real, a.Exact + b.Exact);
}

Figure operator-(const Figure& a, const Figure& b) {
  return Combined(a, b, a.Real - b.Real, a.Exact - b.Exact);
}

Figure operator-(const Figure& a) { return Combined(a, a, -a.Real, -a.Exact); }

bool Below(const Figure& a, const Figure& b) {
  // The flags must match: a root of 2 holds 4, which would rank above a plain 3.
  if (a.Exact.Known && b.Exact.Known && a.Root == b.Root) return CompareExact(a.Exact, b.Exact) < 0;
  return a.Real < b.Real;
}

std::string FigureText(const Figure& figure) {
  if (!figure.Root) return ScoreDigits(figure.Real, figure.Exact);
  WholeNumber hundredths = 0;
  if (!RootHundredths(figure.Exact, hundredths)) return ScoreDigits(figure.Real);
  // The hundredths as an exact score over 100, which rounds to itself.
  return ScoreDigits(figure.Real, ExactScore{true, hundredths, 100});
}

std::string FractionText(const Figure& figure) { return FractionText(figure.Exact); }
