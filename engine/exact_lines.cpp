// The explanation's lines in whole numbers: where the ranking compares exact
// fractions, every contribution, every slope of a score in one weight and
// every step of a score in one value is a whole number over the panel's
// common denominator, so the robustness search decides in whole numbers.
#include "engine/analysis.h"

ExactWhole Analysis::ExactReachOf(std::size_t feature) const {
  if (!ExactRanking) return {false, 0};
  const Feature& f = Features[feature];
  if (f.Leaf < 0) return InnerReach[static_cast<std::size_t>(InnerOf[feature])];
  if (f.Parent < 0) return {true, 1};
  const std::size_t parent = static_cast<std::size_t>(f.Parent);
  return InnerReach[static_cast<std::size_t>(InnerOf[parent])] *
         ExactWhole{true, Features[parent].Weight};
}

ExactWhole Analysis::ExactInnerOf(std::size_t feature, int option) const {
  if (!ExactRanking) return {false, 0};
  const Feature& f = Features[feature];
  const int options = Plan.OptionCount;
  if (f.Leaf >= 0) {
    const std::size_t cell = static_cast<std::size_t>(f.Leaf) * options + option;
    return ExactWhole{true, Files.WholeSum(cell)} * LevelScale[static_cast<std::size_t>(f.Depth)];
  }
  const std::size_t row = static_cast<std::size_t>(InnerOf[feature]);
  if (!ExactInnerKnown[row]) return {false, 0};
  return {true, ExactInnerSums[row * options + option]};
}

ExactWhole Analysis::ExactBoundOf(std::size_t feature) const {
  if (!ExactRanking) return {false, 0};
  const Feature& f = Features[feature];
  if (f.Leaf >= 0) return LevelScale[static_cast<std::size_t>(f.Depth)];
  return InnerBound[static_cast<std::size_t>(InnerOf[feature])];
}

Figure Analysis::AverageFigure(double real, const ExactWhole& numerator) const {
  if (!ExactRanking || !numerator.Known) return Figure(real);
  return Figure(real, ExactScore{true, numerator.Value, Denominator});
}

void FormExactLines(Analysis& analysis) {
  if (!analysis.ExactRanking) return;
  const int options = Plan.OptionCount;
  const std::vector<Feature>& features = analysis.Features;
  const std::size_t count = features.size();
  const ExactWhole fileDenominator = PowerOfHundred(Plan.Depths);
  const ExactWhole denominator =
      ExactWhole{true, static_cast<WholeNumber>(analysis.Files.Names.size())} * fileDenominator;
  if (!denominator.Known) {
    analysis.ExactRanking = false;
    return;
  }
  analysis.FileDenominator = fileDenominator.Value;
  analysis.Denominator = denominator.Value;
  std::copy(analysis.Files.ExactTotals, analysis.Files.ExactTotals + MaxOptions,
            analysis.ExactTotals);
  analysis.LevelScale.assign(static_cast<std::size_t>(Plan.Depths), ExactWhole{true, 1});
  for (std::int32_t d = Plan.Depths - 1; d > 0; --d) {
    analysis.LevelScale[static_cast<std::size_t>(d - 1)] =
        analysis.LevelScale[static_cast<std::size_t>(d)] * ExactWhole{true, 100};
  }
  std::size_t inners = 0;
  for (std::int32_t row : analysis.InnerOf) inners += row >= 0;
  analysis.InnerReach.assign(inners, ExactWhole{true, 1});
  analysis.InnerBound.assign(inners, ExactWhole{true, 0});
  analysis.ExactInnerSums.assign(inners * options, 0);
  analysis.ExactInnerKnown.assign(inners, true);
  // The weights above, from the top down.
  for (std::size_t f = 0; f < count; ++f) {
    const std::int32_t row = analysis.InnerOf[f];
    if (row < 0 || features[f].Parent < 0) continue;
    const std::size_t parent = static_cast<std::size_t>(features[f].Parent);
    analysis.InnerReach[static_cast<std::size_t>(row)] =
        analysis.InnerReach[static_cast<std::size_t>(analysis.InnerOf[parent])] *
        ExactWhole{true, features[parent].Weight};
  }
  // The inner sums and bounds, children before their parent in reverse
  // pre-order. The top level's sums add up to the exact totals of the
  // scoring, which are kept as they are.
  ExactWhole top[MaxOptions];
  analysis.TotalBound = ExactWhole{true, 0};
  for (std::size_t f = count; f-- > 0;) {
    const Feature& feature = features[f];
    const ExactWhole weight{true, feature.Weight};
    const ExactWhole bound = Absolute(weight) * analysis.ExactBoundOf(f);
    ExactWhole* into = top;
    ExactWhole parentSums[MaxOptions];
    std::size_t parentRow = 0;
    if (feature.Parent >= 0) {
      parentRow = static_cast<std::size_t>(analysis.InnerOf[static_cast<std::size_t>(feature.Parent)]);
      analysis.InnerBound[parentRow] = analysis.InnerBound[parentRow] + bound;
      for (int i = 0; i < options; ++i) {
        parentSums[i] = {analysis.ExactInnerKnown[parentRow],
                         analysis.ExactInnerSums[parentRow * options + i]};
      }
      into = parentSums;
    } else {
      analysis.TotalBound = analysis.TotalBound + bound;
    }
    bool known = true;
    for (int i = 0; i < options; ++i) {
      into[i] = into[i] + weight * analysis.ExactInnerOf(f, i);
      known = known && into[i].Known;
    }
    if (feature.Parent >= 0) {
      analysis.ExactInnerKnown[parentRow] = known;
      for (int i = 0; i < options; ++i) {
        analysis.ExactInnerSums[parentRow * options + i] = known ? parentSums[i].Value : 0;
      }
    }
  }
}
