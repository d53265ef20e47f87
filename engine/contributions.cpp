// What each feature adds to each option's averaged score.
#include "engine/analysis.h"

// The real is the feature's own scores as the walk added them, averaged and
// taken through the weights above it (the reach); the exact value is
// weight x reach x inner sum over the panel's denominator.
std::vector<Contribution> Contributions(const Analysis& analysis, const std::vector<ExplainedFeature>& features) {
  std::vector<Contribution> contributions;
  const Panel& panel = analysis.Files;
  const int options = Plan.OptionCount;
  const double files = static_cast<double>(panel.Names.size());
  // The recorded features are those above a depth, so in pre-order each
  // one's parent is recorded and its path is the latest one made a level up.
  std::vector<FeaturePath> above;
  std::size_t recorded = 0;
  for (const Feature& feature : analysis.Features) recorded += feature.Slot >= 0;
  contributions.reserve(recorded);
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    const Feature& feature = analysis.Features[f];
    if (feature.Slot < 0) continue;
    const std::size_t depth = static_cast<std::size_t>(feature.Depth);
    above.resize(depth + 1);
    above[depth] = ChildPath(depth > 0 ? above[depth - 1] : FeaturePath(), features[f].Name);
    Contribution contribution;
    contribution.Path = above[depth];
    contribution.Depth = feature.Depth + 1;
    contribution.Weight = feature.Weight;
    const ExactWhole share = ExactWhole{true, feature.Weight} * analysis.ExactReachOf(f);
    contribution.Scores.reserve(static_cast<std::size_t>(options));
    for (int i = 0; i < options; ++i) {
      const double own = panel.OwnSums[static_cast<std::size_t>(feature.Slot) * options + i] / files;
      const double real = feature.Depth == 0 ? own : own * analysis.Reach[f];
      contribution.Scores.push_back(
          analysis.AverageFigure(real, share * analysis.ExactInnerOf(f, i)));
    }
    contributions.push_back(std::move(contribution));
  }
  return contributions;
}
