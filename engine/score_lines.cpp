/*
 * Finds the winner after scores have shifted, either by ranking file scores afresh or by following
 * scores that change linearly with k. LineWinner works in reals and reports whether its answer is
 * beyond the tolerance, while FirstExactChange searches in whole numbers and reports through
 * inRange whether they sufficed. Both hand the final choice to RankWinner, so ties go to the lower
 * option number.
 */
#include "engine/score_lines.h"

#include "engine/explain.h"
#include "engine/ranking.h"
#include "engine/score_totals.h"

int EngineWinner(const ScoringPlan& plan, const std::vector<ScoreArray>& fileScores,
                 const std::vector<ExactWhole>& fileExact) {
  const int options = plan.OptionCount;
  PanelTotals totals;
  for (std::size_t f = 0; f < fileScores.size(); ++f) {
    const ScoreArray& scores = fileScores[f];
    for (int i = 1; i <= options; ++i) {
      totals.Scores[i] = scores[i] + totals.Scores[i];
      // fileExact is flat, with one block of options per file: with 3 options, the second file's
      // option 2 is at 1 * 3 + 1 = 4.
      totals.Exact[i - 1] = totals.Exact[i - 1] + fileExact[f * options + (i - 1)];
    }
  }
  totals.ValuesFileCount = static_cast<std::int32_t>(fileScores.size());
  AverageScoreTotals(plan, totals);
  return options > 0 ? RankOptions(plan, totals).Order[1] : 0;
}

int LineWinner(const ScoreLine& line, std::int64_t k, bool& certain) {
  double scores[MaxOptions];
  for (int i = 0; i < line.Options; ++i) {
    scores[i] = line.Base[i] + static_cast<double>(k) * line.Slope[i];
  }
  const int winner = RankWinner(scores, line.Options);
  certain = true;
  for (int i = 0; i < line.Options; ++i) {
    if (i + 1 != winner && std::fabs(scores[winner - 1] - scores[i]) <= line.Tolerance) {
      certain = false;
    }
  }
  return winner;
}

std::int64_t FirstExactChange(const ExactWhole* base, const ExactWhole* slope, int options,
                              int winner, std::int64_t first, int step, std::int64_t count,
                              int& newWinner, bool& inRange) {
  if (count <= 0) return -1;
  std::int64_t found = count;
  for (int o = 1; o <= options; ++o) {
    if (o == winner) continue;
    const ExactWhole gap = base[o - 1] + ExactWhole{true, -1} * base[winner - 1];
    const ExactWhole rise = slope[o - 1] + ExactWhole{true, -1} * slope[winner - 1];
    // A tie counts only for an option numbered below the winner, as RankWinner keeps the first of
    // equals.
    auto takes = [&](std::int64_t j) {
      const ExactWhole lead = gap + ExactWhole{true, first + step * j} * rise;
      inRange = inRange && lead.Known;
      return lead.Value > 0 || (lead.Value == 0 && o < winner);
    };
    if (takes(0)) {
      found = 0;
      continue;
    }
    // Only changes before the best one found so far matter. The lead is linear, so if it fails at
    // both 0 and last it fails in between. With count 10 and a takeover at 4, the probes 4, 2 and
    // 3 leave at = 4.
    const std::int64_t last = std::min(found, count) - 1;
    if (last < 1 || !takes(last)) continue;
    std::int64_t below = 0, at = last;  // takes(below) is false, takes(at) true
    while (at - below > 1) {
      const std::int64_t middle = below + (at - below) / 2;
      (takes(middle) ? at : below) = middle;
    }
    found = at;
  }
  // inRange is only ever cleared here, so it must be true on entry; it tells a caller whether -1
  // means no change or numbers out of range.
  if (!inRange || found == count) return -1;
  ExactWhole scores[MaxOptions];
  const ExactWhole k{true, first + step * found};
  for (int i = 0; i < options; ++i) {
    scores[i] = base[i] + k * slope[i];
    inRange = inRange && scores[i].Known;
  }
  if (!inRange) return -1;
  double unused[MaxOptions] = {};
  // Several options may overtake at the same step, so all are ranked again. Every numerator is
  // known by now, so the zeros in unused are not compared.
  newWinner = RankWinner(unused, options, scores);
  return found;
}

double RoundingBound(std::int64_t operations, double magnitude) {
  const double unit = std::ldexp(1.0, -53);
  const double gamma = operations * unit / (1 - operations * unit);
  return 8 * gamma * magnitude;
}
