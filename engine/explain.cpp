/*
 * Turns one panel of values files into a filled explanation, in a single pass from input to
 * verdict. The plan, features, leaf indices and panel gather in one local analysis, which the
 * later steps take as their shared state, while their results go into the caller's explanation.
 * Reading the files comes first, then totals, averages and the ranking, and only then the sections
 * that compare options or look for changes. Early returns end the work on a failure, with no
 * files, or with no feature tree or options.
 */
#include "engine/explain.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/acceptability.h"
#include "engine/analysis.h"
#include "engine/disagreement.h"
#include "engine/ranking.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "engine/sensitivity.h"
#include "engine/sibling_groups.h"
#include "engine/verdict.h"

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

RunStatus ExplainRanking(ExplainInput input, int depth, Explanation& explanation, ExplainStatistics* statistics,
                         const SamplingSettings& sampling, bool lineEnds) {
  ExplainStatistics unused;
  // Binds to the caller's statistics or to a local that is dropped, so later steps can count
  // without testing for null.
  ExplainStatistics& counts = statistics != nullptr ? *statistics : unused;
  explanation = Explanation{};
  explanation.ContributionDepth = depth;
  explanation.Title = input.WeightsFile;
  const int options = input.Plan.OptionCount;
  explanation.OptionNames = std::move(input.OptionNames);
  explanation.OptionNames.resize(static_cast<std::size_t>(options));

  Analysis analysis;
  analysis.Plan = std::move(input.Plan);
  // Refers to the moved plan, since input.Plan must not be read after the move.
  const ScoringPlan& plan = analysis.Plan;
  // The shapes and names are let go of once the lists are made.
  analysis.Features = FeaturesInPreorder(input.Shapes);
  // The swap hands the old contents to a temporary that dies at the end of this statement, so they
  // are gone before the values files are read.
  FeatureShapes().swap(input.Shapes);
  if (plan.TreePresent) explanation.Features = NamedFeatures(plan, analysis.Features, input.Names);
  FeatureNames().swap(input.Names);
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    if (analysis.Features[f].Leaf >= 0) analysis.LeafFeatures.push_back(f);
  }
  std::int32_t slots = 0;
  OwnScoreRecord record;
  record.StepSlots = LinkSteps(analysis.Features, plan, depth, slots);  // Own: one per thread
  RunStatus failure;
  analysis.Files = ReadPanel(plan, std::move(input.Files), explanation.Features, analysis.LeafFeatures, record,
                             slots, input.WeightsFile, explanation.Files, failure);
  if (Failed(failure)) return failure;
  const Panel& panel = analysis.Files;
  if (panel.Names.empty()) return {};

  // The ranking exactly as the report forms it.
  PanelTotals totals;
  for (const ScoreArray& scores : panel.FileScores) {
    // Files are added in panel order because sums of doubles depend on the order of their terms.
    // Scores count options from 1.
    for (int i = 1; i <= options; ++i) totals.Scores[i] = scores[i] + totals.Scores[i];
  }
  totals.ValuesFileCount = static_cast<std::int32_t>(panel.Names.size());
  std::copy(panel.ExactTotals, panel.ExactTotals + MaxOptions, totals.Exact);
  AverageScoreTotals(plan, totals);
  analysis.Averages.assign(totals.Scores.Entries, totals.Scores.Entries + options);
  analysis.Totals = totals;
  const RankedScores ranked = RankOptions(plan, totals);
  for (int k = 1; k <= options; ++k) {
    // Order[k] is the option in place k; ranked.Scores goes by place, but the exact average is
    // looked up by option.
    const int option = ranked.Order[k];
    explanation.Ranking.push_back({k, option, Figure(ranked.Scores[k], ExactAverage(plan, totals, option))});
  }
  analysis.Winner = options > 0 ? ranked.Order[1] : 0;
  // Every option's exact average is known, or none is.
  analysis.ExactRanking = options > 0 && ExactAverage(plan, totals, 1).Known;
  if (plan.TreePresent) {
    FormLines(analysis);
    FormExactLines(analysis);
  }

  explanation.Contributions = Contributions(analysis, explanation.Features);
  if (options >= 2) {
    const std::size_t first = static_cast<std::size_t>(ranked.Order[1] - 1);
    const std::size_t second = static_cast<std::size_t>(ranked.Order[2] - 1);
    // Starting from an exact 0 means a top-level feature counts only where the winner's
    // contribution exceeds the runner-up's; with gaps of -4 and 3, the second is named. If none
    // does, Separating stays empty.
    Figure widest(0, {true, 0, 1});
    for (const Contribution& contribution : explanation.Contributions) {
      if (contribution.Depth != 1) continue;
      const Figure gap = contribution.Scores[first] - contribution.Scores[second];
      if (Below(widest, gap)) {
        widest = gap;
        explanation.Separating = contribution.Path;
      }
    }
  }
  explanation.Spread = Spread(analysis, explanation.Files);
  for (const FileExplanation& file : explanation.Files) {
    if (file.Winner != analysis.Winner) explanation.Dissenting.push_back(file.File);
  }
  explanation.Margin = options >= 2 ? explanation.Ranking[0].Score - explanation.Ranking[1].Score
                                    : Figure(NotANumber);
  explanation.LeftOut = LeftOut(analysis);
  if (!plan.TreePresent || options == 0) {
    explanation.Verdict = JudgeVerdict(explanation);
    return {};
  }
  FindDisagreement(analysis, explanation);
  if (options >= 2) {
    explanation.WeightChanges = WeightChanges(analysis, counts);
    explanation.ValueChanges = ValueChanges(analysis, counts);
    // Tested once after both searches; on failure the explanation is left partly filled.
    if (Failed(analysis.Failure)) return analysis.Failure;
  }
  ReleaseChangeLines(analysis);
  const SiblingGroups groups = GroupSiblings(analysis.Features);
  ExplainSensitivity(analysis, groups, explanation, lineEnds);
  explanation.Acceptability = RankAcceptabilities(analysis, groups, sampling);
  // Judged last, because it takes the whole explanation, including the sections filled just above.
  explanation.Verdict = JudgeVerdict(explanation);
  return {};
}
