#include "engine/explain.h"

#include <algorithm>
#include <limits>

#include "engine/acceptability.h"
#include "engine/analysis.h"
#include "engine/calculator_state.h"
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

Explanation ExplainRanking(int depth, ExplainStatistics* statistics, const SamplingSettings& sampling) {
  return ExplainRanking(TreeShapes(Loaded.TreeRoot), TreeNames(Loaded.TreeRoot), depth, statistics, sampling);
}

Explanation ExplainRanking(FeatureShapes shapes, FeatureNames names, int depth, ExplainStatistics* statistics,
                           const SamplingSettings& sampling, bool lineEnds) {
  ExplainStatistics unused;
  ExplainStatistics& counts = statistics != nullptr ? *statistics : unused;
  Explanation explanation;
  explanation.ContributionDepth = depth;
  const int options = Loaded.OptionCount;
  for (int i = 1; i <= options; ++i) explanation.OptionNames.push_back(Calc.Files.OptionNames[i]);

  Analysis analysis;
  // The shapes and names are let go of once the lists are made.
  analysis.Features = FeaturesInPreorder(shapes);
  FeatureShapes().swap(shapes);
  if (Plan.TreePresent) explanation.Features = NamedFeatures(analysis.Features, names);
  FeatureNames().swap(names);
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    if (analysis.Features[f].Leaf >= 0) analysis.LeafFeatures.push_back(f);
  }
  std::int32_t slots = 0;
  OwnScoreRecord record;
  record.StepSlots = LinkSteps(analysis.Features, Plan, depth, slots);  // Own: one per thread
  analysis.Files = ReadPanel(explanation.Features, analysis.LeafFeatures, record, slots,
                             Calc.Files.WeightsFileName, explanation.Files);
  const Panel& panel = analysis.Files;
  if (panel.Names.empty()) return explanation;

  // The ranking exactly as the report forms it.
  for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = 0;
  for (const ScoreArray& scores : panel.FileScores) {
    for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = scores[i] + Calc.ScoreTotals[i];
  }
  Calc.ValuesFileCount = static_cast<std::int32_t>(panel.Names.size());
  std::copy(panel.ExactTotals, panel.ExactTotals + MaxOptions, Calc.ExactTotals);
  AverageScoreTotals();
  analysis.Averages.assign(Calc.ScoreTotals.Entries, Calc.ScoreTotals.Entries + options);
  RankOptions();
  for (int k = 1; k <= options; ++k) {
    const int option = Calc.RankOrder[k];
    explanation.Ranking.push_back({k, option, Figure(Calc.ScoreTotals[k], ExactAverage(option))});
  }
  analysis.Winner = options > 0 ? Calc.RankOrder[1] : 0;
  // Every option's exact average is known, or none is.
  analysis.ExactRanking = options > 0 && ExactAverage(1).Known;
  if (Plan.TreePresent) {
    FormLines(analysis);
    FormExactLines(analysis);
  }

  explanation.Contributions = Contributions(analysis, explanation.Features);
  if (options >= 2) {
    const std::size_t first = static_cast<std::size_t>(Calc.RankOrder[1] - 1);
    const std::size_t second = static_cast<std::size_t>(Calc.RankOrder[2] - 1);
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
  if (!Plan.TreePresent || options == 0) {
    explanation.Verdict = JudgeVerdict(explanation);
    return explanation;
  }
  FindDisagreement(analysis, explanation);
  if (options >= 2) {
    explanation.WeightChanges = WeightChanges(analysis, counts);
    explanation.ValueChanges = ValueChanges(analysis, counts);
  }
  ReleaseChangeLines(analysis);
  const SiblingGroups groups = GroupSiblings(analysis.Features);
  ExplainSensitivity(analysis, groups, explanation, lineEnds);
  explanation.Acceptability = RankAcceptabilities(analysis, groups, sampling);
  explanation.Verdict = JudgeVerdict(explanation);
  return explanation;
}
