/*
 * Words the gap between the first two options, using Below to tell a true 0 from a margin that two
 * decimals merely print as 0.00.
 */
#include "batch/margin_text.h"

#include "engine/figure.h"

namespace {

const Figure Zero(0, {true, 0, 1});

}  // namespace

bool TiedExactly(const Explanation& explanation) {
  return explanation.Ranking.size() >= 2 && !Below(Zero, explanation.Margin) &&
         FigureText(explanation.Margin) == "0.00";
}

std::string MarginText(const Figure& margin) {
  // A margin of 0.004 gives "less than 0.01 points", while 0 gives "0.00 points".
  if (Below(Zero, margin) && FigureText(margin) == "0.00") return "less than 0.01 points";
  return FigureText(margin) + " points";
}

std::string TieSentence(const std::string& first, const std::string& second, const std::string& score) {
  return first + " and " + second + " are tied at " + score + " points; " + first + " is ranked first.";
}
