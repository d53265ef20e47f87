/*
 * Prepares the factors through which a weight or value reaches the averaged scores. A pass down
 * the tree multiplies the weights above each feature, then a pass up gathers children's sums, leaf
 * counts and absolute bounds. Plan, features, averages and panel must be filled in first.
 */
#include "engine/analysis.h"

#include <algorithm>
#include <cmath>

void FormLines(Analysis& analysis) {
  const int options = analysis.Plan.OptionCount;
  const std::vector<Feature>& features = analysis.Features;
  const std::size_t count = features.size();
  analysis.Reach.assign(count, 1.0);
  analysis.AbsoluteReach.assign(count, 1.0);
  analysis.InnerOf.assign(count, -1);
  std::int32_t inners = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (features[f].Leaf < 0) analysis.InnerOf[f] = inners++;
    const std::int32_t parent = features[f].Parent;
    if (parent < 0) continue;
    const double weight = features[static_cast<std::size_t>(parent)].Weight;
    // Pre-order puts the parent first, so its reach is final: below weights 50 and 40 it is 0.5 x
    // 40 / 100 = 0.2.
    analysis.Reach[f] = analysis.Reach[static_cast<std::size_t>(parent)] * weight / 100;
    analysis.AbsoluteReach[f] =
        analysis.AbsoluteReach[static_cast<std::size_t>(parent)] * std::fabs(weight) / 100;
  }
  analysis.InnerSums.assign(static_cast<std::size_t>(inners) * options, 0.0);
  analysis.AbsoluteInner.assign(count, 0.0);
  analysis.SubtreeLeaves.assign(count, 0);
  double magnitude = 0;
  // Children come before their parent in reverse pre-order.
  for (std::size_t f = count; f-- > 0;) {
    const Feature& feature = features[f];
    if (feature.Leaf >= 0) {
      analysis.AbsoluteInner[f] = analysis.Files.LargestValue;
      analysis.SubtreeLeaves[f] = 1;
    }
    if (feature.Parent >= 0) {
      // Every descendant of f has already been added, so its count is final here.
      analysis.SubtreeLeaves[static_cast<std::size_t>(feature.Parent)] += analysis.SubtreeLeaves[f];
    }
    const double weight = feature.Weight;
    const double absolute = std::fabs(weight) * analysis.AbsoluteInner[f] / 100;
    if (feature.Parent < 0) {
      magnitude += absolute;
      continue;
    }
    const std::size_t parent = static_cast<std::size_t>(feature.Parent);
    double* parentSums =
        analysis.InnerSums.data() + static_cast<std::size_t>(analysis.InnerOf[parent]) * options;
    // For an inner feature, Inner reads the row its own children have just completed.
    for (int i = 0; i < options; ++i) parentSums[i] += weight * analysis.Inner(f, i) / 100;
    analysis.AbsoluteInner[parent] += absolute;
  }
  // Keeps the bound from falling below an average as actually computed.
  for (double average : analysis.Averages) magnitude = std::max(magnitude, std::fabs(average));
  analysis.Magnitude = magnitude;
  analysis.Operations = 2 * (static_cast<std::int64_t>(count) + analysis.Plan.Depths + 8) +
                        static_cast<std::int64_t>(analysis.Files.Names.size());
}

void ReleaseChangeLines(Analysis& analysis) {
  // Swapping with an empty temporary gives up the storage, which clear() would keep; the vectors
  // are empty afterwards.
  std::vector<double>().swap(analysis.AbsoluteReach);
  std::vector<double>().swap(analysis.AbsoluteInner);
  std::vector<std::int64_t>().swap(analysis.SubtreeLeaves);
  std::vector<std::size_t>().swap(analysis.LeafFeatures);
}
