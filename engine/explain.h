// The explanation of a ranking (engine/explanation.h) from the values files of
// the current directory, with the scoring engine's own arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/explanation.h"
#include "model/feature_tree.h"

// Reads and scores every "*.VAL" entry of the current directory against the
// loaded weights file (PrepareScores done), in directory order, and explains
// the ranking; contributions down to `depth` (1: the top-level features),
// the rank acceptability sampled as `sampling` says.
// Leaves the averaged and ranked scores in Calc as the report has them. A
// values file that cannot be read ends the program with its run-time error
// report. With no values file, Files stays empty and nothing else is set.
Explanation ExplainRanking(int depth, ExplainStatistics* statistics = nullptr,
                           const SamplingSettings& sampling = SamplingSettings());

// The same from the features' shapes and names in pre-order, as
// LoadWeightsShapes reads them, where no tree was built (PrepareScores done
// from the same shapes). They are let go of as soon as they are copied.
// Without `lineEnds` the exact ends of the sensitivity lines, which only
// the page draws, are not formed (SensitivityEnd then gives the reals).
Explanation ExplainRanking(FeatureShapes shapes, FeatureNames names, int depth,
                           ExplainStatistics* statistics = nullptr,
                           const SamplingSettings& sampling = SamplingSettings(), bool lineEnds = true);
