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

namespace {

ExactWhole MaxOf(const ExactWhole& a, const ExactWhole& b) {
  if (!a.Known || !b.Known) return {false, 0};
  return a.Value >= b.Value ? a : b;
}

// The inner sums of every inner feature, children before their parent in
// reverse pre-order; Checked marks a row unknown where it leaves 128 bits.
template <bool Checked>
void AddInnerSums(Analysis& analysis) {
  const int options = analysis.Plan.OptionCount;
  const std::vector<Feature>& features = analysis.Features;
  for (std::size_t f = features.size(); f-- > 0;) {
    const Feature& feature = features[f];
    if (feature.Parent < 0) continue;  // the top level adds up to the exact totals
    const std::size_t row =
        static_cast<std::size_t>(analysis.InnerOf[static_cast<std::size_t>(feature.Parent)]);
    WholeNumber* sums = analysis.ExactInnerSums.data() + row * options;
    const WholeNumber weight = feature.Weight;
    if constexpr (!Checked) {
      if (feature.Leaf >= 0) {
        const WholeNumber scale = analysis.LevelScale[static_cast<std::size_t>(feature.Depth)].Value;
        const std::size_t cell = static_cast<std::size_t>(feature.Leaf) * options;
        for (int i = 0; i < options; ++i) sums[i] += weight * (analysis.Files.WholeSum(cell + i) * scale);
      } else {
        const WholeNumber* inner =
            analysis.ExactInnerSums.data() + static_cast<std::size_t>(analysis.InnerOf[f]) * options;
        for (int i = 0; i < options; ++i) sums[i] += weight * inner[i];
      }
    } else {
      bool known = analysis.ExactInnerKnown[row];
      for (int i = 0; i < options && known; ++i) {
        const ExactWhole sum = ExactWhole{true, sums[i]} + ExactWhole{true, weight} * analysis.ExactInnerOf(f, i);
        known = sum.Known;
        sums[i] = sum.Value;
      }
      analysis.ExactInnerKnown[row] = known;
    }
  }
}

}  // namespace

void FormExactLines(Analysis& analysis) {
  if (!analysis.ExactRanking) return;
  const int options = analysis.Plan.OptionCount;
  const std::vector<Feature>& features = analysis.Features;
  const std::size_t count = features.size();
  const ExactWhole fileDenominator = PowerOfHundred(analysis.Plan.Depths);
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
  analysis.LevelScale.assign(static_cast<std::size_t>(analysis.Plan.Depths), ExactWhole{true, 1});
  for (std::int32_t d = analysis.Plan.Depths - 1; d > 0; --d) {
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
  // The bounds, children before their parent in reverse pre-order.
  analysis.TotalBound = ExactWhole{true, 0};
  ExactWhole largestBound{true, 0};
  for (std::size_t f = count; f-- > 0;) {
    const Feature& feature = features[f];
    const ExactWhole own = analysis.ExactBoundOf(f);
    if (feature.Leaf < 0) largestBound = MaxOf(largestBound, own);
    const ExactWhole bound = Absolute(ExactWhole{true, feature.Weight}) * own;
    ExactWhole& into = feature.Parent >= 0
                           ? analysis.InnerBound[static_cast<std::size_t>(
                                 analysis.InnerOf[static_cast<std::size_t>(feature.Parent)])]
                           : analysis.TotalBound;
    into = into + bound;
  }
  // Every inner sum is at most files x largest |value| x its bound, and so
  // is every partial sum of it: where the largest of those fits, the sums
  // are added without a check.
  const ExactWhole reach =
      ExactWhole{true, static_cast<WholeNumber>(analysis.Files.Names.size())} *
      ExactWhole{true, std::max(analysis.Files.LargestValue, 1)} *
      MaxOf(MaxOf(largestBound, analysis.TotalBound), analysis.LevelScale.front());
  if (reach.Known) {
    AddInnerSums<false>(analysis);
  } else {
    AddInnerSums<true>(analysis);
  }
}

