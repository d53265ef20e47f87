// The explanation's two lists of the features, from their shapes and names
// in pre-order: the analysis' (parents, depths, leaves, weights) and the
// one the faces name features by.
#include <algorithm>
#include <atomic>

#include "engine/analysis.h"
#include "engine/work_sharing.h"

std::vector<Feature> FeaturesInPreorder(const FeatureShapes& shapes) {
  std::vector<Feature> features;
  features.reserve(shapes.size());
  std::vector<std::int32_t> ancestors;  // the feature at each depth above
  std::int64_t leaves = 0;
  for (const FeatureShape& shape : shapes) {
    ancestors.resize(static_cast<std::size_t>(shape.Depth));
    const std::int32_t parent = shape.Depth > 0 ? ancestors.back() : -1;
    ancestors.push_back(static_cast<std::int32_t>(features.size()));
    features.push_back({parent, shape.Depth, shape.Leaf ? leaves++ : -1, -1, -1, shape.Weight});
  }
  return features;
}

namespace {

constexpr std::size_t NameChunk = 8192;

// The names are packed one after another, so each chunk of features is
// given where its first name starts; the threads copy a chunk each.
struct NamingJob {
  const std::vector<Feature>* Features = nullptr;
  const char* Names = nullptr;
  std::vector<std::size_t> ChunkStarts;  // per chunk: the offset of its first name
  std::vector<ExplainedFeature>* Named = nullptr;
  std::atomic<std::size_t> NextChunk{0};
};

void NameChunks(NamingJob& job) {
  const std::vector<Feature>& features = *job.Features;
  for (;;) {
    const std::size_t chunk = job.NextChunk.fetch_add(1);
    if (chunk >= job.ChunkStarts.size()) break;
    const char* name = job.Names + job.ChunkStarts[chunk];
    const std::size_t end = std::min(features.size(), (chunk + 1) * NameChunk);
    for (std::size_t f = chunk * NameChunk; f < end; ++f) {
      ExplainedFeature& named = (*job.Named)[f];
      named.Name = PackedName(name);
      named.Parent = features[f].Parent;
      named.Depth = features[f].Depth + 1;
      name += 1 + static_cast<unsigned char>(*name);
    }
  }
}

}  // namespace

std::vector<ExplainedFeature> NamedFeatures(const ScoringPlan& plan, const std::vector<Feature>& features,
                                           const FeatureNames& names) {
  std::vector<ExplainedFeature> named(features.size());
  NamingJob job;
  job.Features = &features;
  job.Names = names.data();
  job.Named = &named;
  std::size_t at = 0;
  for (std::size_t f = 0; f < features.size(); ++f) {
    if (f % NameChunk == 0) job.ChunkStarts.push_back(at);
    at += 1 + static_cast<unsigned char>(names[at]);
  }
  OnThreads(ThreadsFor(plan.ThreadLimit, job.ChunkStarts.size()), [&] { NameChunks(job); });
  return named;
}
