// What each feature adds to each option's averaged score.
#include "engine/analysis.h"

#include "engine/values_check.h"

std::vector<Contribution> Contributions(const Analysis& analysis, const Panel& panel) {
  std::vector<Contribution> contributions;
  const int options = Plan.OptionCount;
  const double files = static_cast<double>(panel.Names.size());
  for (const Feature& feature : analysis.Features) {
    if (feature.Slot < 0) continue;
    Contribution contribution;
    contribution.Path = PathOf(feature.Node);
    contribution.Depth = feature.Depth + 1;
    contribution.Weight = feature.Node->Weight;
    for (int i = 0; i < options; ++i) {
      double share = panel.OwnSums[static_cast<std::size_t>(feature.Slot) * MaxOptions + i] / files;
      for (const FeatureNode* above = feature.Node->Parent; above != nullptr; above = above->Parent) {
        share = share * above->Weight / 100;
      }
      contribution.Scores.push_back(share);
    }
    contributions.push_back(std::move(contribution));
  }
  return contributions;
}
