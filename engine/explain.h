// The explanation of a ranking (engine/explanation.h) from the values files of
// a panel, with the scoring engine's own arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/explanation.h"
#include "engine/scoring.h"
#include "model/feature_tree.h"
#include "platform/run_status.h"

// What an explanation is made from: the scoring plan (made from Shapes,
// with the panel's directory and thread limit), the features' shapes and
// names in pre-order as ReadWeightsShapes reads them, which are let go of
// as soon as they are copied, the option names and the values files.
struct ExplainInput {
  ScoringPlan Plan;
  Text WeightsFile;               // as the warnings name it
  std::vector<Text> OptionNames;  // option 1 first
  std::vector<Text> Files;        // values files of Plan.Directory, in this order
  FeatureShapes Shapes;
  FeatureNames Names;
};

// Reads and scores the input's values files in their order and explains
// the ranking into `explanation`: contributions down to `depth` (1: the
// top-level features), the rank acceptability sampled as `sampling` says.
// Without `lineEnds` the exact ends of the sensitivity lines, which only
// the page draws, are not formed (SensitivityEnd then gives the reals).
// With no values file, Files stays empty and nothing else is set. The
// first file that cannot be read is the answer, and the explanation is
// then not to be used.
RunStatus ExplainRanking(ExplainInput input, int depth, Explanation& explanation,
                         ExplainStatistics* statistics = nullptr,
                         const SamplingSettings& sampling = SamplingSettings(), bool lineEnds = true);
