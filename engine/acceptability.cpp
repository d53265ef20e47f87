#include "engine/acceptability.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/ranking.h"
#include "engine/work_sharing.h"

namespace {

// ------------------------------------------------------------ the tree

// The score is linear in the values, so a sample of weights works from each
// leaf's values summed over the files, as the panel's reading left them,
// divided by their number. Every group g holds the inner sum X(g) = sum of
// weight x X(member) / 100 per option, a leaf's X its mean value; the
// top-level group's X is the score. Groups that neither draw nor hold a
// group that does are the same in every sample and are formed once.
struct SamplingTree {
  int Options = 0;
  // Per leaf and option, the values summed over the files: the panel's
  // 32-bit sums, or where there are more files than they hold, the sums as
  // doubles.
  const std::int32_t* NarrowSums = nullptr;
  std::vector<double> WideSums;
  double PerFile = 1;                   // 1 / the number of files
  std::vector<double> Weights;          // per member, in the groups' order of members
  std::vector<std::int64_t> Sources;    // per member: leaf x Options, or -1 - its group
  std::vector<char> LeafRun;            // per group: members are consecutive leaves
  std::vector<char> Varies;             // per group
  std::vector<double> Constant;         // per group and option: X of every group, original weights
  std::vector<std::int32_t> Drawn;      // the groups that vary, children first
  std::size_t Largest = 0;              // members of the largest group
};

template <int Options, typename Value>
[[gnu::always_inline]] inline void Accumulate(const double* weights, const Value* values, std::size_t count,
                                              double* sums) {
  double acc[Options] = {};
  for (std::size_t j = 0; j < count; ++j) {
    for (int i = 0; i < Options; ++i) acc[i] += weights[j] * static_cast<double>(values[j * Options + i]);
  }
  for (int i = 0; i < Options; ++i) sums[i] = acc[i];
}

// Sums of weight x values over a run of leaves lying side by side.
template <typename Value>
[[gnu::always_inline]] inline void AccumulateSwitch(const double* weights, const Value* values, std::size_t count,
                                                    int options, double* sums) {
  switch (options) {
    case 1: return Accumulate<1>(weights, values, count, sums);
    case 2: return Accumulate<2>(weights, values, count, sums);
    case 3: return Accumulate<3>(weights, values, count, sums);
    case 4: return Accumulate<4>(weights, values, count, sums);
    case 5: return Accumulate<5>(weights, values, count, sums);
    case 6: return Accumulate<6>(weights, values, count, sums);
    case 7: return Accumulate<7>(weights, values, count, sums);
    case 8: return Accumulate<8>(weights, values, count, sums);
    default: return Accumulate<9>(weights, values, count, sums);
  }
}

template <typename Value>
void AccumulatePlain(const double* weights, const Value* values, std::size_t count, int options, double* sums) {
  AccumulateSwitch(weights, values, count, options, sums);
}

// The same in 32-byte vectors where the processor has them: the same
// operations in the same order on each option's sum, so the same sums.
#if defined(__x86_64__) && defined(__GNUC__)
template <typename Value>
[[gnu::target("arch=x86-64-v3")]] void AccumulateWide(const double* weights, const Value* values, std::size_t count,
                                                      int options, double* sums) {
  AccumulateSwitch(weights, values, count, options, sums);
}
#endif

template <typename Value>
void AccumulateRun(const double* weights, const Value* values, std::size_t count, int options, double* sums) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
  if (wide) return AccumulateWide(weights, values, count, options, sums);
#endif
  AccumulatePlain(weights, values, count, options, sums);
}

// X of group g with these member weights, into x (per group and option).
void FormGroup(const SamplingTree& tree, const SiblingGroup& group, std::size_t g, const double* weights,
               double* x) {
  const int options = tree.Options;
  double sums[MaxOptions] = {};
  const std::size_t first = static_cast<std::size_t>(group.First), count = static_cast<std::size_t>(group.Count);
  if (tree.LeafRun[g]) {
    const std::int64_t source = tree.Sources[first];
    if (tree.NarrowSums != nullptr) {
      AccumulateRun(weights, tree.NarrowSums + source, count, options, sums);
    } else {
      AccumulateRun(weights, tree.WideSums.data() + source, count, options, sums);
    }
    for (int i = 0; i < options; ++i) sums[i] *= tree.PerFile;
  } else {
    for (std::size_t j = 0; j < count; ++j) {
      const std::int64_t source = tree.Sources[first + j];
      if (source >= 0) {
        for (int i = 0; i < options; ++i) {
          const double sum = tree.NarrowSums != nullptr ? tree.NarrowSums[source + i] : tree.WideSums[source + i];
          sums[i] += weights[j] * (sum * tree.PerFile);
        }
      } else {
        const double* values = x + static_cast<std::size_t>(-1 - source) * options;
        for (int i = 0; i < options; ++i) sums[i] += weights[j] * values[i];
      }
    }
  }
  double* out = x + g * options;
  for (int i = 0; i < options; ++i) out[i] = sums[i] / 100;
}

// The leaves' sums of the panel's files, in the tree.
void TakeLeafSums(SamplingTree& tree, const Panel& panel) {
  tree.PerFile = 1 / static_cast<double>(panel.Names.size());
  if (panel.WideSums.empty()) {
    tree.NarrowSums = panel.Sums.data();
    return;
  }
  tree.WideSums.resize(panel.Sums.size());
  for (std::size_t cell = 0; cell < panel.Sums.size(); ++cell) tree.WideSums[cell] = panel.Sum(cell);
}

// The tree with its leaves' sums, before the groups formed from them.
SamplingTree MakeSamplingTree(const std::vector<Feature>& features, const SiblingGroups& groups, int options,
                              SamplingTree tree) {
  tree.Options = options;
  const std::size_t count = groups.Groups.size();
  tree.Weights.resize(groups.Members.size());
  tree.Sources.resize(groups.Members.size());
  tree.LeafRun.assign(count, 0);
  tree.Varies.assign(count, 0);
  for (std::size_t g = 0; g < count; ++g) {
    const SiblingGroup& group = groups.Groups[g];
    bool run = true;
    for (std::int32_t j = group.First; j < group.First + group.Count; ++j) {
      const Feature& member = features[static_cast<std::size_t>(groups.Members[static_cast<std::size_t>(j)])];
      tree.Weights[static_cast<std::size_t>(j)] = member.Weight;
      const std::int64_t source =
          member.Leaf >= 0 ? member.Leaf * options
                           : -1 - groups.Children[static_cast<std::size_t>(groups.Members[static_cast<std::size_t>(j)])];
      tree.Sources[static_cast<std::size_t>(j)] = source;
      run = run && source >= 0 && (j == group.First || source == tree.Sources[static_cast<std::size_t>(j - 1)] + options);
    }
    tree.LeafRun[g] = run && group.Count > 0;
    tree.Largest = std::max(tree.Largest, static_cast<std::size_t>(group.Count));
  }
  // Children's groups have higher numbers than their parent's.
  tree.Constant.assign(count * options, 0.0);
  for (std::size_t g = count; g-- > 0;) {
    const SiblingGroup& group = groups.Groups[g];
    bool varies = group.Rescalable;
    for (std::int32_t j = group.First; j < group.First + group.Count && !varies; ++j) {
      const std::int64_t source = tree.Sources[static_cast<std::size_t>(j)];
      varies = source < 0 && tree.Varies[static_cast<std::size_t>(-1 - source)];
    }
    tree.Varies[g] = varies;
    FormGroup(tree, group, g, tree.Weights.data() + group.First, tree.Constant.data());
    if (varies) tree.Drawn.push_back(static_cast<std::int32_t>(g));
  }
  return tree;
}

// ------------------------------------------------------------ lanes of samples

// Samples formed side by side: each group's weights of Lanes samples stand
// member by member (weight j of lane b at j x Lanes + b), so one pass over
// a group's leaves serves them all: the values are read once for Lanes
// samples, and the products of one value with the lanes' weights are one
// vector operation. Each lane's sums take the same operations in the same
// order as one sample alone, so the scores are bit for bit the same.
constexpr int Lanes = 4;

// The lanes of one option's sum as one vector (a 32-byte register where
// the processor has them, two 16-byte ones otherwise): each lane is
// multiplied and added on its own, rounded as a double alone would be.
using LaneVector = double __attribute__((vector_size(Lanes * sizeof(double))));

template <int Options, typename Value>
[[gnu::always_inline]] inline void AccumulateLanes(const double* weights, const Value* values, std::size_t count,
                                                   double (*sums)[Lanes]) {
  LaneVector acc[Options] = {};
  for (std::size_t j = 0; j < count; ++j) {
    LaneVector w;
    std::memcpy(&w, weights + j * Lanes, sizeof w);
    for (int i = 0; i < Options; ++i) acc[i] += w * static_cast<double>(values[j * Options + i]);
  }
  for (int i = 0; i < Options; ++i) std::memcpy(sums[i], &acc[i], sizeof acc[i]);
}

template <typename Value>
[[gnu::always_inline]] inline void AccumulateLanesSwitch(const double* weights, const Value* values,
                                                         std::size_t count, int options, double (*sums)[Lanes]) {
  switch (options) {
    case 1: return AccumulateLanes<1>(weights, values, count, sums);
    case 2: return AccumulateLanes<2>(weights, values, count, sums);
    case 3: return AccumulateLanes<3>(weights, values, count, sums);
    case 4: return AccumulateLanes<4>(weights, values, count, sums);
    case 5: return AccumulateLanes<5>(weights, values, count, sums);
    case 6: return AccumulateLanes<6>(weights, values, count, sums);
    case 7: return AccumulateLanes<7>(weights, values, count, sums);
    case 8: return AccumulateLanes<8>(weights, values, count, sums);
    default: return AccumulateLanes<9>(weights, values, count, sums);
  }
}

template <typename Value>
void AccumulateLanesPlain(const double* weights, const Value* values, std::size_t count, int options,
                          double (*sums)[Lanes]) {
  AccumulateLanesSwitch(weights, values, count, options, sums);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <typename Value>
[[gnu::target("arch=x86-64-v3")]] void AccumulateLanesWide(const double* weights, const Value* values,
                                                           std::size_t count, int options, double (*sums)[Lanes]) {
  AccumulateLanesSwitch(weights, values, count, options, sums);
}
#endif

template <typename Value>
void AccumulateLanesRun(const double* weights, const Value* values, std::size_t count, int options,
                        double (*sums)[Lanes]) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
  if (wide) return AccumulateLanesWide(weights, values, count, options, sums);
#endif
  AccumulateLanesPlain(weights, values, count, options, sums);
}

// X of group g for every lane, as FormGroup forms it for one sample; x is
// per group, option and lane.
void FormGroupLanes(const SamplingTree& tree, const SiblingGroup& group, std::size_t g, const double* weights,
                    double* x) {
  const int options = tree.Options;
  double sums[MaxOptions][Lanes] = {};
  const std::size_t first = static_cast<std::size_t>(group.First), count = static_cast<std::size_t>(group.Count);
  if (tree.LeafRun[g]) {
    const std::int64_t source = tree.Sources[first];
    if (tree.NarrowSums != nullptr) {
      AccumulateLanesRun(weights, tree.NarrowSums + source, count, options, sums);
    } else {
      AccumulateLanesRun(weights, tree.WideSums.data() + source, count, options, sums);
    }
    for (int i = 0; i < options; ++i) {
      for (int b = 0; b < Lanes; ++b) sums[i][b] *= tree.PerFile;
    }
  } else {
    for (std::size_t j = 0; j < count; ++j) {
      const double* w = weights + j * Lanes;
      const std::int64_t source = tree.Sources[first + j];
      if (source >= 0) {
        for (int i = 0; i < options; ++i) {
          const double sum = tree.NarrowSums != nullptr ? tree.NarrowSums[source + i] : tree.WideSums[source + i];
          const double mean = sum * tree.PerFile;
          for (int b = 0; b < Lanes; ++b) sums[i][b] += w[b] * mean;
        }
      } else {
        const double* values = x + static_cast<std::size_t>(-1 - source) * options * Lanes;
        for (int i = 0; i < options; ++i) {
          for (int b = 0; b < Lanes; ++b) sums[i][b] += w[b] * values[i * Lanes + b];
        }
      }
    }
  }
  double* out = x + g * options * Lanes;
  for (int i = 0; i < options; ++i) {
    for (int b = 0; b < Lanes; ++b) out[i * Lanes + b] = sums[i][b] / 100;
  }
}

// What one sampling thread keeps from one block of lanes to the next.
struct LaneScratch {
  std::vector<double> X;      // per group, option and lane
  std::vector<double> Drawn;  // one group's weights, member by member, lane by lane
  std::vector<double> One;    // one lane's draw of a group
};

LaneScratch MakeLaneScratch(const SamplingTree& tree) {
  LaneScratch scratch;
  scratch.X.resize(tree.Constant.size() * Lanes);
  for (std::size_t cell = 0; cell < tree.Constant.size(); ++cell) {
    for (int b = 0; b < Lanes; ++b) scratch.X[cell * Lanes + b] = tree.Constant[cell];
  }
  scratch.Drawn.resize(tree.Largest * Lanes);
  scratch.One.resize(tree.Largest);
  return scratch;
}

// The scores of samples k to k + Lanes - 1 of a weights model:
// scores[b][i] for lane b and option i.
void SampleWeightsLanes(const SamplingTree& tree, const SiblingGroups& groups, SamplingModel model,
                        const SamplingSettings& settings, std::uint64_t k, LaneScratch& scratch,
                        double (*scores)[MaxOptions]) {
  SampleRandom random[Lanes];
  for (int b = 0; b < Lanes; ++b) {
    random[b] = SampleStream(settings.Seed, static_cast<std::uint32_t>(model), k + static_cast<std::uint64_t>(b));
  }
  double* drawn = scratch.Drawn.data();
  for (const std::int32_t g : tree.Drawn) {
    const SiblingGroup& group = groups.Groups[static_cast<std::size_t>(g)];
    const double* own = tree.Weights.data() + group.First;
    const std::size_t count = static_cast<std::size_t>(group.Count);
    for (int b = 0; b < Lanes; ++b) {
      const double* used = own;
      if (group.Rescalable) {
        DrawGroupWeights(model, random[b], own, count, static_cast<double>(group.Sum), settings.Spread,
                         scratch.One.data());
        used = scratch.One.data();
      }
      for (std::size_t j = 0; j < count; ++j) drawn[j * Lanes + static_cast<std::size_t>(b)] = used[j];
    }
    FormGroupLanes(tree, group, static_cast<std::size_t>(g), drawn, scratch.X.data());
  }
  for (int b = 0; b < Lanes; ++b) {
    for (int i = 0; i < tree.Options; ++i) scores[b][i] = scratch.X[static_cast<std::size_t>(i * Lanes + b)];
  }
}

// ------------------------------------------------------------ one sample

std::uint32_t StreamOf(SamplingModel model) { return static_cast<std::uint32_t>(model); }

// What one sampling thread keeps from sample to sample.
struct SampleScratch {
  std::vector<double> X;      // per group and option
  std::vector<double> Drawn;  // one group's weights
  std::vector<std::int32_t> Counts;  // per file, for the files model
};

// The scores of sample k of a weights model into `scores`; `weights`, where
// given, gets the members' weights (in the groups' order of members).
void SampleWeightsModel(const SamplingTree& tree, const SiblingGroups& groups, SamplingModel model,
                        const SamplingSettings& settings, std::uint64_t k, SampleScratch& scratch,
                        double* scores, double* weights) {
  SampleRandom random = SampleStream(settings.Seed, StreamOf(model), k);
  for (const std::int32_t g : tree.Drawn) {
    const SiblingGroup& group = groups.Groups[static_cast<std::size_t>(g)];
    const double* own = tree.Weights.data() + group.First;
    const double* used = own;
    if (group.Rescalable) {
      DrawGroupWeights(model, random, own, static_cast<std::size_t>(group.Count), static_cast<double>(group.Sum),
                       settings.Spread, scratch.Drawn.data());
      used = scratch.Drawn.data();
      if (weights != nullptr) std::copy(used, used + group.Count, weights + group.First);
    }
    FormGroup(tree, group, static_cast<std::size_t>(g), used, scratch.X.data());
  }
  std::copy(scratch.X.begin(), scratch.X.begin() + tree.Options, scores);
}

// Whether the bootstrap can add up the files' exact scores: every one is
// known, and a total of n of the largest stays within 128 bits. The ranking
// compares those fractions then, so its samples must too: the reals break
// an exact tie by their rounding.
bool ExactBootstrap(const Panel& panel) {
  WholeMagnitude largest = 0;
  for (const ExactWhole& score : panel.FileExact) {
    if (!score.Known) return false;
    largest = std::max(largest, MagnitudeOf(score.Value));
  }
  WholeNumber total = 0;
  return !__builtin_mul_overflow(static_cast<WholeNumber>(largest), static_cast<WholeNumber>(panel.FileExact.size()),
                                 &total);
}

// How often each file is drawn in bootstrap sample k: n files with repeats.
void DrawFiles(std::size_t files, const SamplingSettings& settings, std::uint64_t k, SampleScratch& scratch) {
  SampleRandom random = SampleStream(settings.Seed, StreamOf(SamplingModel::Files), k);
  std::fill(scratch.Counts.begin(), scratch.Counts.end(), 0);
  for (std::size_t d = 0; d < files; ++d) ++scratch.Counts[DrawBelow(random, static_cast<std::uint32_t>(files))];
}

// The order of a bootstrap sample by its files' exact scores added up (the
// totals over one denominator order as the averages do).
void RankExactFilesSample(const Panel& panel, int options, SampleScratch& scratch, int* order) {
  WholeNumber sums[MaxOptions] = {};
  const ExactWhole* exact = panel.FileExact.data();
  for (std::size_t f = 0; f < scratch.Counts.size(); ++f) {
    const WholeNumber times = scratch.Counts[f];
    if (times == 0) continue;
    for (int i = 0; i < options; ++i) sums[i] += times * exact[f * static_cast<std::size_t>(options) + i].Value;
  }
  RankScores(sums, options, order);
}

// The same by the reals: the files' scores added in file order and divided
// by n, as the ranking averages them where it has no exact fractions.
void RankRealFilesSample(const Panel& panel, int options, SampleScratch& scratch, int* order) {
  const std::size_t files = panel.FileScores.size();
  double sums[MaxOptions] = {};
  for (std::size_t f = 0; f < files; ++f) {
    const double times = scratch.Counts[f];
    if (times == 0) continue;
    for (int i = 0; i < options; ++i) sums[i] += times * panel.FileScores[f].Entries[i];
  }
  double scores[MaxOptions];
  for (int i = 0; i < options; ++i) scores[i] = sums[i] / static_cast<double>(files);
  RankScores(scores, options, order);
}

// ------------------------------------------------------------ all samples

constexpr std::int64_t SampleChunk = 64;

struct SamplingJob {
  const Analysis* Of = nullptr;
  const SiblingGroups* Groups = nullptr;
  const SamplingTree* Tree = nullptr;
  SamplingModel Model = SamplingModel::Weights;
  SamplingSettings Settings;
  bool ExactFiles = false;  // the bootstrap adds the files' exact scores
  std::atomic<std::int64_t> NextChunk{0};
  std::mutex TotalsLock;
  // [option][position] and [a][b], added up over the threads.
  std::int64_t Ranks[MaxOptions][MaxOptions] = {};
  std::int64_t Above[MaxOptions][MaxOptions] = {};
};

void RunSamples(SamplingJob& job) {
  const SamplingTree& tree = *job.Tree;
  const int options = tree.Options;
  const bool files = job.Model == SamplingModel::Files;
  SampleScratch scratch;
  scratch.Counts.resize(files ? job.Of->Files.FileScores.size() : 0);
  LaneScratch lanes;
  if (!files) lanes = MakeLaneScratch(tree);
  std::int64_t ranks[MaxOptions][MaxOptions] = {};
  std::int64_t above[MaxOptions][MaxOptions] = {};
  auto count = [&](const int* order) {
    int position[MaxOptions];
    for (int p = 0; p < options; ++p) {
      position[order[p] - 1] = p;
      ++ranks[order[p] - 1][p];
    }
    for (int a = 0; a < options; ++a) {
      for (int b = 0; b < options; ++b) above[a][b] += position[a] < position[b];
    }
  };
  const std::int64_t samples = job.Settings.Samples;
  for (;;) {
    const std::int64_t first = job.NextChunk.fetch_add(1) * SampleChunk;
    if (first >= samples) break;
    const std::int64_t end = std::min(samples, first + SampleChunk);
    if (files) {
      for (std::int64_t k = first; k < end; ++k) {
        int order[MaxOptions];
        DrawFiles(scratch.Counts.size(), job.Settings, static_cast<std::uint64_t>(k), scratch);
        if (job.ExactFiles) {
          RankExactFilesSample(job.Of->Files, options, scratch, order);
        } else {
          RankRealFilesSample(job.Of->Files, options, scratch, order);
        }
        count(order);
      }
      continue;
    }
    // Lanes past the last sample are formed and not counted.
    for (std::int64_t k = first; k < end; k += Lanes) {
      double scores[Lanes][MaxOptions];
      SampleWeightsLanes(tree, *job.Groups, job.Model, job.Settings, static_cast<std::uint64_t>(k), lanes, scores);
      for (int b = 0; b < Lanes && k + b < end; ++b) {
        int order[MaxOptions];
        RankScores(scores[b], options, order);
        count(order);
      }
    }
  }
  std::lock_guard<std::mutex> hold(job.TotalsLock);
  for (int a = 0; a < options; ++a) {
    for (int b = 0; b < options; ++b) {
      job.Ranks[a][b] += ranks[a][b];
      job.Above[a][b] += above[a][b];
    }
  }
}

// Why every sample of this model must rank as the panel does, if it must.
FixedSamples FixedSamplesOf(const Analysis& analysis, const SiblingGroups& groups, SamplingModel model,
                            std::size_t options) {
  const Panel& panel = analysis.Files;
  if (model == SamplingModel::Files) {
    for (std::size_t f = 1; f < panel.FileScores.size(); ++f) {
      for (std::size_t i = 0; i < options; ++i) {
        const ExactWhole& a = panel.FileExact[i], b = panel.FileExact[f * options + i];
        const bool same = a.Known && b.Known ? a.Value == b.Value
                                             : panel.FileScores[0].Entries[i] == panel.FileScores[f].Entries[i];
        if (!same) return FixedSamples::Varied;
      }
    }
    return FixedSamples::FilesAlike;
  }
  bool rescalable = false;
  for (const SiblingGroup& group : groups.Groups) rescalable = rescalable || group.Rescalable;
  if (!rescalable) return FixedSamples::NoRescalableGroup;
  for (std::size_t cell = 0; cell < panel.Sums.size(); ++cell) {
    if (panel.WholeSum(cell) != 0) return FixedSamples::Varied;
  }
  return FixedSamples::AllScoresZero;
}

RankAcceptability RunModel(const Analysis& analysis, const SiblingGroups& groups, const SamplingTree& tree,
                           SamplingModel model, const SamplingSettings& settings) {
  SamplingJob job;
  job.Of = &analysis;
  job.Groups = &groups;
  job.Tree = &tree;
  job.Model = model;
  job.Settings = settings;
  job.ExactFiles = model == SamplingModel::Files && analysis.ExactRanking && ExactBootstrap(analysis.Files);
  const std::int64_t chunks = (settings.Samples + SampleChunk - 1) / SampleChunk;
  OnThreads(ComputeThreadsFor(static_cast<std::size_t>(chunks)), [&] { RunSamples(job); });
  RankAcceptability result;
  result.Model = model;
  result.Fixed = FixedSamplesOf(analysis, groups, model, static_cast<std::size_t>(tree.Options));
  result.Samples = settings.Samples;
  result.Seed = settings.Seed;
  result.Spread = model == SamplingModel::Near ? settings.Spread : 0;
  const int options = tree.Options;
  const double samples = static_cast<double>(settings.Samples);
  for (int a = 0; a < options; ++a) {
    std::vector<double> shares, pairwise;
    for (int b = 0; b < options; ++b) {
      shares.push_back(static_cast<double>(job.Ranks[a][b]) / samples);
      pairwise.push_back(static_cast<double>(job.Above[a][b]) / samples);
    }
    const double first = shares[0];
    result.FirstError.push_back(std::sqrt(first * (1 - first) / samples));
    result.Shares.push_back(std::move(shares));
    result.Pairwise.push_back(std::move(pairwise));
  }
  return result;
}

}  // namespace

void DrawGroupWeights(SamplingModel model, SampleRandom& random, const double* weights, std::size_t count,
                      double sum, double spread, double* drawn, double* raw) {
  if (model == SamplingModel::Weights) {
    ExponentialDraws(random, drawn, count);
  } else {
    UniformDraws(random, drawn, count);
    for (std::size_t j = 0; j < count; ++j) {
      const double low = std::max(0.0, weights[j] - spread), high = weights[j] + spread;
      drawn[j] = low + drawn[j] * (high - low);
    }
  }
  if (raw != nullptr) std::copy(drawn, drawn + count, raw);
  // Four running sums side by side, then added in a fixed order.
  double part[4] = {0, 0, 0, 0};
  std::size_t j = 0;
  for (; j + 4 <= count; j += 4) {
    for (int lane = 0; lane < 4; ++lane) part[lane] += drawn[j + lane];
  }
  for (; j < count; ++j) part[0] += drawn[j];
  const double total = (part[0] + part[1]) + (part[2] + part[3]);
  // A spread of 0 draws each weight as it is; the sum is above 0 then.
  const double scale = sum / total;
  for (std::size_t k = 0; k < count; ++k) drawn[k] *= scale;
}

std::vector<RankAcceptability> RankAcceptabilities(const Analysis& analysis, const SiblingGroups& groups,
                                                   const SamplingSettings& settings) {
  std::vector<RankAcceptability> models;
  if (analysis.Plan.OptionCount < 2 || !analysis.Plan.TreePresent || settings.Samples <= 0 || groups.Groups.empty()) return models;
  SamplingTree sums;
  TakeLeafSums(sums, analysis.Files);
  const SamplingTree tree = MakeSamplingTree(analysis.Features, groups, analysis.Plan.OptionCount, std::move(sums));
  models.push_back(RunModel(analysis, groups, tree, SamplingModel::Weights, settings));
  models.push_back(RunModel(analysis, groups, tree, SamplingModel::Near, settings));
  if (analysis.Files.FileScores.size() >= 2) {
    models.push_back(RunModel(analysis, groups, tree, SamplingModel::Files, settings));
  }
  return models;
}

std::vector<double> SampledScores(const std::vector<Feature>& features, const SiblingGroups& groups, int options,
                                  const std::vector<std::int32_t>& sums, std::size_t files, SamplingModel model,
                                  const SamplingSettings& settings, std::uint64_t first, std::size_t count,
                                  bool oneAtATime) {
  SamplingTree leaves;
  leaves.NarrowSums = sums.data();
  leaves.PerFile = 1 / static_cast<double>(files);
  const SamplingTree tree = MakeSamplingTree(features, groups, options, std::move(leaves));
  std::vector<double> scores;
  if (oneAtATime) {
    SampleScratch scratch;
    scratch.X = tree.Constant;
    scratch.Drawn.resize(tree.Largest);
    for (std::uint64_t k = first; k < first + count; ++k) {
      double one[MaxOptions];
      SampleWeightsModel(tree, groups, model, settings, k, scratch, one, nullptr);
      scores.insert(scores.end(), one, one + options);
    }
    return scores;
  }
  LaneScratch lanes = MakeLaneScratch(tree);
  for (std::uint64_t k = first; k < first + count; k += Lanes) {
    double block[Lanes][MaxOptions];
    SampleWeightsLanes(tree, groups, model, settings, k, lanes, block);
    for (std::uint64_t b = 0; b < Lanes && k + b < first + count; ++b) {
      scores.insert(scores.end(), block[b], block[b] + options);
    }
  }
  return scores;
}

std::vector<double> SampledWeights(const std::vector<Feature>& features, const SiblingGroups& groups,
                                   SamplingModel model, const SamplingSettings& settings, std::uint64_t sample) {
  std::size_t leaves = 0;
  for (const Feature& feature : features) leaves += feature.Leaf >= 0;
  SamplingTree zeros;
  zeros.WideSums.assign(leaves * MaxOptions, 0.0);
  const SamplingTree tree = MakeSamplingTree(features, groups, MaxOptions, std::move(zeros));
  SampleScratch scratch;
  scratch.X = tree.Constant;
  scratch.Drawn.resize(tree.Largest);
  std::vector<double> byMember = tree.Weights;
  double scores[MaxOptions];
  SampleWeightsModel(tree, groups, model, settings, sample, scratch, scores, byMember.data());
  std::vector<double> weights(features.size());
  for (std::size_t j = 0; j < groups.Members.size(); ++j) {
    weights[static_cast<std::size_t>(groups.Members[j])] = byMember[j];
  }
  return weights;
}
