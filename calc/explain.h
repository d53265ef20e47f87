// The explanation of a ranking (calc/explanation.h) from the values files of
// the current directory, with the scoring engine's own arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calc/explanation.h"

// The option at rank position 1 as RankOptions orders `scores` (option
// order, `count` entries): the first option with the highest score. 0 when
// there is no option.
int RankWinner(const double* scores, int count);

// How the explanation came about, for tests and the benchmark.
struct ExplainStatistics {
  std::int64_t WeightRescorings = 0;  // whole-panel rescorings to settle a weight change
  std::int64_t ValueRescorings = 0;   // one-file rescorings to settle a value change
  double Tolerance = 0;               // largest bound used on a linear figure's error
};

// Reads and scores every "*.VAL" entry of the current directory against the
// loaded weights file (PrepareScores done), in directory order, and explains
// the ranking; contributions down to `depth` (1: the top-level features).
// Leaves the averaged and ranked scores in Calc as the report has them. A
// values file that cannot be read ends the program with its run-time error
// report. With no values file, Files stays empty and nothing else is set.
Explanation ExplainRanking(int depth, ExplainStatistics* statistics = nullptr);
