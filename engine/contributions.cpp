// What each feature adds to each option's averaged score.
#include <algorithm>
#include <atomic>

#include "engine/analysis.h"
#include "engine/work_sharing.h"

namespace {

// The figures of the recorded features, in chunks on threads.
struct ContributionJob {
  const Analysis* Of = nullptr;
  const std::vector<std::size_t>* Recorded = nullptr;  // features, in pre-order
  Contribution* Out = nullptr;
  std::atomic<std::size_t> NextChunk{0};
};

// The real is the feature's own scores as the walk added them, averaged and
// taken through the weights above it (the reach); the exact value is
// weight x reach x inner sum over the panel's denominator.
void FillFigures(ContributionJob& job) {
  const Analysis& analysis = *job.Of;
  const Panel& panel = analysis.Files;
  const int options = analysis.Plan.OptionCount;
  const double files = static_cast<double>(panel.Names.size());
  const std::size_t count = job.Recorded->size();
  for (;;) {
    const std::size_t first = job.NextChunk.fetch_add(1) * WeightChunk;
    if (first >= count) break;
    for (std::size_t k = first; k < std::min(count, first + WeightChunk); ++k) {
      const std::size_t f = (*job.Recorded)[k];
      const Feature& feature = analysis.Features[f];
      Contribution& contribution = job.Out[k];
      contribution.Depth = feature.Depth + 1;
      contribution.Weight = feature.Weight;
      const ExactWhole share = ExactWhole{true, feature.Weight} * analysis.ExactReachOf(f);
      contribution.Scores.reserve(static_cast<std::size_t>(options));
      for (int i = 0; i < options; ++i) {
        const double own = panel.OwnSums[static_cast<std::size_t>(feature.Slot) * options + i] / files;
        const double real = feature.Depth == 0 ? own : own * analysis.Reach[f];
        contribution.Scores.push_back(analysis.AverageFigure(real, share * analysis.ExactInnerOf(f, i)));
      }
    }
  }
}

}  // namespace

std::vector<Contribution> Contributions(const Analysis& analysis, const std::vector<ExplainedFeature>& features) {
  std::vector<std::size_t> recorded;
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    if (analysis.Features[f].Slot >= 0) recorded.push_back(f);
  }
  std::vector<Contribution> contributions(recorded.size());
  // The paths in one pass: the recorded features are those above a depth,
  // so in pre-order each one's parent is recorded and its path is the
  // latest one made a level up.
  std::vector<FeaturePath> above;
  for (std::size_t k = 0; k < recorded.size(); ++k) {
    const std::size_t f = recorded[k];
    const std::size_t depth = static_cast<std::size_t>(analysis.Features[f].Depth);
    above.resize(depth + 1);
    above[depth] = ChildPath(depth > 0 ? above[depth - 1] : FeaturePath(), features[f].Name);
    contributions[k].Path = above[depth];
  }
  ContributionJob job;
  job.Of = &analysis;
  job.Recorded = &recorded;
  job.Out = contributions.data();
  OnThreads(ThreadsFor(analysis.Plan.ThreadLimit, (recorded.size() + WeightChunk - 1) / WeightChunk, FeatureChunksPerThread), [&] { FillFigures(job); });
  return contributions;
}
