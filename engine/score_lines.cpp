/*
 * Finds the winner either by running file scores through the shared Calc tables or by evaluating
 * straight lines, and bounds the rounding that separates the two.
 */
#include "engine/score_lines.h"

#include "engine/calculator_state.h"
#include "engine/explain.h"
#include "engine/ranking.h"
#include "engine/score_totals.h"

int EngineWinner(const std::vector<ScoreArray>& fileScores) {
  // Averaging and ranking overwrite Calc, so the winner is read before this copy goes back.
  const CalculatorState saved = Calc;
  const int options = Plan.OptionCount;
  for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = 0;
  for (const ScoreArray& scores : fileScores) {
    for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = scores[i] + Calc.ScoreTotals[i];
  }
  Calc.ValuesFileCount = static_cast<std::int32_t>(fileScores.size());
  AverageScoreTotals();
  RankOptions();
  const int winner = options > 0 ? Calc.RankOrder[1] : 0;
  Calc = saved;
  return winner;
}

int LineWinner(const ScoreLine& line, std::int64_t k, bool& certain) {
  double scores[MaxOptions];
  for (int i = 0; i < line.Options; ++i) {
    scores[i] = line.Base[i] + static_cast<double>(k) * line.Slope[i];
  }
  const int winner = RankWinner(scores, line.Options);
  certain = true;
  for (int i = 0; i < line.Options; ++i) {
    // At tolerance 0 an exact tie still counts as doubtful.
    if (i + 1 != winner && std::fabs(scores[winner - 1] - scores[i]) <= line.Tolerance) {
      certain = false;
    }
  }
  return winner;
}

double RoundingBound(std::int64_t operations, double magnitude) {
  const double unit = std::ldexp(1.0, -53);
  // Needs operations x unit below 1. For 1000 operations and magnitude 100, gamma is about
  // 1.11e-13 and the bound about 8.9e-11.
  const double gamma = operations * unit / (1 - operations * unit);
  return 8 * gamma * magnitude;
}
