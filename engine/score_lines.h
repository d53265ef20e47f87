// A score is linear in one weight and in one value: the lines along which
// the explanation looks for the nearest change of the winner, with a bound
// on their rounding, and the engine's own ranking to settle what the lines
// leave in doubt.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/scoring.h"

// The engine's own ranking of these file scores with their exact scores
// (per file and option, in units of 1 / 100^Depths): summed in file order,
// averaged and ranked as the report does it, by the exact fractions where
// they are in range.
int EngineWinner(const ScoringPlan& plan, const std::vector<ScoreArray>& fileScores,
                 const std::vector<ExactWhole>& fileExact);

// Scores in option order shifted along a line: Base + k x Slope, for a
// whole-number change k of one weight or one value. The scores are linear
// in that number, so the line is exact but for rounding, which Tolerance
// bounds; where the line leaves the winner in doubt, the engine decides.
struct ScoreLine {
  const double* Base;
  double Slope[MaxOptions];
  int Options;
  double Tolerance;
};

// The winner on the line at k; `certain` when every other option lies more
// than the tolerance away from it.
int LineWinner(const ScoreLine& line, std::int64_t k, bool& certain);

// Does `option` take rank 1 from `winner` at this difference of scores?
inline bool Overtakes(double difference, int option, int winner) {
  return difference > 0 || (difference == 0 && option < winner);
}

// The first of the changes k = first, first + step, ... (count of them) at
// which the winner differs from `winner`, as the engine would rank it:
// `rescore(k)` gives the engine's winner. Writes the new winner. -1 for none.
template <typename Rescore>
std::int64_t FirstChange(const ScoreLine& line, int winner, std::int64_t first, int step,
                         std::int64_t count, Rescore rescore, int& newWinner,
                         std::int64_t& rescorings) {
  if (count <= 0) return -1;
  auto at = [&](std::int64_t j) { return first + step * j; };
  auto lineDifference = [&](int o, std::int64_t j) {
    const double k = static_cast<double>(at(j));
    return (line.Base[o - 1] + k * line.Slope[o - 1]) -
           (line.Base[winner - 1] + k * line.Slope[winner - 1]);
  };
  // Along the line each option's lead over the winner is linear in j, so the
  // first j at which it overtakes follows from the start and the slope.
  std::int64_t found = count;
  for (int o = 1; o <= line.Options; ++o) {
    if (o == winner) continue;
    auto overtakes = [&](std::int64_t j) { return Overtakes(lineDifference(o, j), o, winner); };
    std::int64_t j = 0;
    if (!overtakes(0)) {
      const double start = lineDifference(o, 0);
      const double slope = step * (line.Slope[o - 1] - line.Slope[winner - 1]);
      if (!(slope > 0)) continue;
      const double guess = std::ceil(-start / slope);
      j = guess >= static_cast<double>(found) ? found : std::max<std::int64_t>(
                                                            1, static_cast<std::int64_t>(guess));
      while (j > 1 && overtakes(j - 1)) --j;
      while (j < found && !overtakes(j)) ++j;
    }
    found = std::min(found, j);
  }
  // The line's answer holds when the winner is certain at both ends of the
  // stretch before it (each lead is linear, so in between too) and the new
  // winner is certain where it takes over.
  bool certain = true;
  bool sure = false;
  if (found > 0) {
    if (LineWinner(line, at(0), sure) != winner || !sure) certain = false;
    if (LineWinner(line, at(found - 1), sure) != winner || !sure) certain = false;
  }
  if (certain && found < count) {
    newWinner = LineWinner(line, at(found), sure);
    if (newWinner == winner || !sure) certain = false;
  }
  if (certain) return found < count ? found : -1;
  // Otherwise the line is sure of the winner up to the first j at which an
  // option comes within the tolerance of it or passes it: each lead is
  // linear in j, so from there on that holds, and bisection finds it. From
  // there each j the line leaves in doubt is scored by the engine, until
  // one changes the winner.
  auto settled = [&](std::int64_t j) { return LineWinner(line, at(j), sure) == winner && sure; };
  std::int64_t from = 0;
  if (settled(0)) {
    if (settled(count - 1)) return -1;
    std::int64_t below = 0, above = count - 1;  // settled(below), not settled(above)
    while (above - below > 1) {
      const std::int64_t middle = below + (above - below) / 2;
      (settled(middle) ? below : above) = middle;
    }
    from = above;
  }
  for (std::int64_t j = from; j < count; ++j) {
    int answer = LineWinner(line, at(j), sure);
    if (!sure) {
      answer = rescore(at(j));
      ++rescorings;
    }
    if (answer != winner) {
      newWinner = answer;
      return j;
    }
  }
  return -1;
}

// The same search in whole numbers: the exact scores along a line are
// base + k x slope (numerators over one denominator, option order) at
// k = first, first + step, ... (count of them). Each option's lead over the
// winner is linear in k, so where it takes rank 1 follows from a binary
// search; the new winner is ranked at the first change. -1 for none;
// `inRange` turns false where a lead leaves 128 bits.
std::int64_t FirstExactChange(const ExactWhole* base, const ExactWhole* slope, int options,
                              int winner, std::int64_t first, int step, std::int64_t count,
                              int& newWinner, bool& inRange);

// A bound on the rounding of the engine's figures and of the lines: every
// score is formed from its terms in at most `operations` rounded steps, each
// off by at most 2^-53 of the running magnitude, which the absolute values
// bound. Taken eight times over for the line's own arithmetic.
double RoundingBound(std::int64_t operations, double magnitude);
