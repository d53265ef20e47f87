// Rank acceptability: the options ranked anew in many samples, each drawing
// the panel's weights or its values files afresh, and how often each option
// takes each rank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/analysis.h"
#include "engine/counter_random.h"
#include "engine/explanation.h"
#include "engine/sibling_groups.h"

// One rescalable group's weights drawn anew, into `drawn` (`count` of them,
// adding up to `sum`). Weights: sum x Dirichlet(1, ..., 1), exponential
// draws divided by their total. Near: each weight w uniform on
// [max(0, w - spread), w + spread], then all scaled to the sum. `raw`, where
// given, gets the draws before they are scaled.
void DrawGroupWeights(SamplingModel model, SampleRandom& random, const double* weights, std::size_t count,
                      double sum, double spread, double* drawn, double* raw = nullptr);

// The samples of the three models (the files model only with two files or
// more), each sample k of a model drawn from (seed, model, k) alone and
// ranked as the ranking ranks, on the report's threads: the same figures on
// any number of threads. Nothing with fewer than two options, no tree or
// no samples. Needs FormLines.
std::vector<RankAcceptability> RankAcceptabilities(const Analysis& analysis, const SiblingGroups& groups,
                                                   const SamplingSettings& settings);

// For tests: the scores (per sample, `options` of them) of samples first to
// first + count - 1 of a weights model over leaves with the value sums
// `sums` (per leaf and option) of `files` files, formed as the sampling
// forms them, several side by side, or with `oneAtATime` one by one.
std::vector<double> SampledScores(const std::vector<Feature>& features, const SiblingGroups& groups, int options,
                                  const std::vector<std::int32_t>& sums, std::size_t files, SamplingModel model,
                                  const SamplingSettings& settings, std::uint64_t first, std::size_t count,
                                  bool oneAtATime);

// For tests: the weights of every feature (pre-order) in sample k of a
// weights model, as the sampling draws them.
std::vector<double> SampledWeights(const std::vector<Feature>& features, const SiblingGroups& groups,
                                   SamplingModel model, const SamplingSettings& settings, std::uint64_t sample);
