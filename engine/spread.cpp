// How far the files agree: the spread of their scores, and the winner with
// each file left out.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/analysis.h"
#include "engine/ranking.h"
#include "engine/score_lines.h"

namespace {

// The variance of one option's file scores, (n x sum of N^2 - T^2) /
// (n^2 x P^2) for the scores N / P, after the scores are brought to their
// least common denominator; not known where it leaves 128 bits.
ExactScore ExactVariance(const Analysis& analysis, int option) {
  const Panel& panel = analysis.Files;
  const int options = analysis.Plan.OptionCount;
  const std::size_t files = panel.Names.size();
  WholeMagnitude divisor = static_cast<WholeMagnitude>(analysis.FileDenominator);
  for (std::size_t f = 0; f < files && divisor > 1; ++f) {
    divisor = GreatestCommonDivisor(divisor, MagnitudeOf(panel.FileExact[f * options + option].Value));
  }
  const WholeNumber common = static_cast<WholeNumber>(divisor == 0 ? 1 : divisor);
  ExactWhole total{true, 0}, squares{true, 0};
  for (std::size_t f = 0; f < files; ++f) {
    const ExactWhole score{true, panel.FileExact[f * options + option].Value / common};
    total = total + score;
    squares = squares + score * score;
  }
  const ExactWhole n{true, static_cast<WholeNumber>(files)};
  const ExactWhole scale{true, analysis.FileDenominator / common};
  const ExactWhole numerator = n * squares + ExactWhole{true, -1} * (total * total);
  const ExactWhole denominator = n * n * scale * scale;
  if (!numerator.Known || !denominator.Known) return {};
  return Reduced({true, numerator.Value, denominator.Value});
}

}  // namespace

// The lowest and highest are the files' own figures, so that they read as
// the files table shows them.
std::vector<OptionSpread> Spread(const Analysis& analysis, const std::vector<FileExplanation>& explained) {
  const Panel& panel = analysis.Files;
  std::vector<OptionSpread> spread;
  const int options = analysis.Plan.OptionCount;
  const double files = static_cast<double>(panel.Names.size());
  for (int i = 0; i < options; ++i) {
    OptionSpread option;
    option.Option = i + 1;
    const std::size_t index = static_cast<std::size_t>(i);
    option.Min = option.Max = explained.front().Scores[index];
    for (const FileExplanation& file : explained) {
      if (Below(file.Scores[index], option.Min)) option.Min = file.Scores[index];
      if (Below(option.Max, file.Scores[index])) option.Max = file.Scores[index];
    }
    option.Mean = analysis.AverageFigure(analysis.Averages[static_cast<std::size_t>(i)],
                                         analysis.ExactTotals[i]);
    double squares = 0;
    for (const ScoreArray& scores : panel.FileScores) {
      const double score = scores.Entries[i];
      squares += (score - option.Mean.Real) * (score - option.Mean.Real);
    }
    option.StandardDeviation = Figure(std::sqrt(squares / files));
    option.StandardDeviation.Root = true;
    if (analysis.ExactRanking) {
      const ExactScore variance = ExactVariance(analysis, i);
      option.StandardDeviation.Exact = variance;
      if (variance.Known) {
        option.StandardDeviation.Real = std::sqrt(static_cast<double>(variance.Numerator) /
                                                  static_cast<double>(variance.Denominator));
      }
    }
    spread.push_back(option);
  }
  return spread;
}

namespace {

// Every file but one, for the engine's own ranking.
int WinnerWithout(const ScoringPlan& plan, const Panel& panel, std::size_t out) {
  const std::size_t options = plan.OptionCount;
  std::vector<ScoreArray> scores = panel.FileScores;
  scores.erase(scores.begin() + static_cast<std::ptrdiff_t>(out));
  std::vector<ExactWhole> exact = panel.FileExact;
  exact.erase(exact.begin() + static_cast<std::ptrdiff_t>(out * options),
              exact.begin() + static_cast<std::ptrdiff_t>((out + 1) * options));
  return EngineWinner(plan, scores, exact);
}

}  // namespace

// With the exact scores every sum of files fits where n times the largest
// |file score| does, and the ranking without a file is the total less that
// file, compared in whole numbers. Otherwise the total less the file, in
// reals, settles every winner that lies farther than its rounding from a
// tie, and the engine ranks the rest.
std::vector<LeaveOneOut> LeftOut(const Analysis& analysis) {
  const Panel& panel = analysis.Files;
  std::vector<LeaveOneOut> left;
  const std::size_t files = panel.Names.size();
  if (files < 2) return left;
  const int options = analysis.Plan.OptionCount;
  WholeNumber largest = 0;
  for (const ExactWhole& score : panel.FileExact) {
    largest = std::max<WholeNumber>(largest, static_cast<WholeNumber>(MagnitudeOf(score.Value)));
  }
  const bool exact = analysis.ExactRanking &&
                     (ExactWhole{true, static_cast<WholeNumber>(files)} * ExactWhole{true, largest}).Known;
  double totals[MaxOptions] = {};
  double magnitude = 0;
  for (const ScoreArray& scores : panel.FileScores) {
    double largestHere = 0;
    for (int i = 0; i < options; ++i) {
      totals[i] += scores.Entries[i];
      largestHere = std::max(largestHere, std::fabs(scores.Entries[i]));
    }
    magnitude += largestHere;
  }
  const double tolerance =
      RoundingBound(static_cast<std::int64_t>(files) + 8, magnitude / static_cast<double>(files - 1));
  for (std::size_t out = 0; out < files; ++out) {
    double others[MaxOptions];
    ExactWhole exactOthers[MaxOptions];
    for (int i = 0; i < options; ++i) {
      others[i] = (totals[i] - panel.FileScores[out].Entries[i]) / static_cast<double>(files - 1);
      exactOthers[i] = {true, analysis.ExactTotals[i].Value - panel.FileExact[out * options + i].Value};
    }
    int winner = 0;
    if (exact) {
      winner = RankWinner(others, options, exactOthers);
    } else {
      ScoreLine line{others, {}, options, tolerance};
      bool certain = false;
      winner = LineWinner(line, 0, certain);
      if (!certain) winner = WinnerWithout(analysis.Plan, panel, out);
    }
    left.push_back({panel.Names[out], winner});
  }
  return left;
}
