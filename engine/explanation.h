// What `vorncalc --explain` tells about a ranking: why the winner won and how
// sure that is. Every figure comes from the scoring engine (the same sums in
// the same order as the ranking), so nothing here can disagree with the
// report. Filled by the explanation, written as text, JSON or an HTML page.
//
// Options are numbered 1 to OptionCount as in the weights file; every list
// of scores here is in option order. "The winner" is the option at rank
// position 1 as RankOptions orders the scores (ties resolved as it does).
// Names and texts are in code page 437, as the files hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/exact_score.h"
#include "platform/text_type.h"

// A feature named by its path from the top: the names of its ancestors,
// then its own.
using FeaturePath = std::vector<Text>;

struct RankingEntry {
  int Rank = 0;       // 1 for the best
  int Option = 0;     // option number
  double Score = 0;   // the averaged score, unrounded
  ExactScore Exact;   // the same score as a fraction, where known (for ScoreText)
};

struct FileExplanation {
  std::string File;            // the name as the directory search gives it
  Text Owner;                  // the file's owner text
  std::vector<double> Scores;  // this file's own score per option
  int Winner = 0;              // this file's own winner (0 with no options)
  std::vector<std::int64_t> Zeros;    // per option: leaves whose value is 0
  std::vector<std::string> Warnings;  // values outside 0 to 100, a copy of an earlier file (UTF-8)
};

struct Contribution {
  FeaturePath Path;
  int Depth = 1;               // 1 for a top-level feature
  std::int16_t Weight = 0;
  // Per option: the feature's averaged contribution to the score, its own
  // score times the weights above it / 100 each.
  std::vector<double> Scores;
};

struct OptionSpread {
  int Option = 0;
  double Min = 0, Max = 0, Mean = 0, StandardDeviation = 0;  // over the file scores
};

struct LeaveOneOut {
  std::string File;  // the file left out
  int Winner = 0;    // the winner without it
};

// The whole-number weight from 0 to 100 nearest to the feature's own at
// which the winner changes, all other weights as they are.
struct WeightChange {
  FeaturePath Path;
  std::int16_t Weight = 0;
  std::int16_t NewWeight = 0;
  int Winner = 0;  // the winner with the new weight
};

// The smallest change of one value (one file, one leaf, one option, within
// 0 to 100) that changes the winner.
struct ValueChange {
  std::string File;
  FeaturePath Path;  // the leaf
  int Option = 0;
  std::int16_t Value = 0;
  std::int16_t NewValue = 0;
  int Winner = 0;
};

struct Explanation {
  std::vector<Text> OptionNames;        // option 1 first
  std::vector<RankingEntry> Ranking;    // best first
  std::vector<FileExplanation> Files;   // in the order they were scored
  int ContributionDepth = 1;            // --depth
  std::vector<Contribution> Contributions;  // pre-order, down to ContributionDepth
  FeaturePath Separating;               // the feature that separates the first two options most
  std::vector<OptionSpread> Spread;     // option order
  std::vector<std::string> Dissenting;  // files whose own winner is not the panel's
  double Margin = 0;                    // first minus second option, in points
  std::vector<LeaveOneOut> LeftOut;     // one per file (none with a single file)
  std::vector<WeightChange> WeightChanges;  // by the size of the change
  std::vector<ValueChange> ValueChanges;    // the five smallest, by size
};

// How the explanation came about, for tests and the benchmark.
struct ExplainStatistics {
  std::int64_t WeightRescorings = 0;  // whole-panel rescorings to settle a weight change
  std::int64_t ValueRescorings = 0;   // one-file rescorings to settle a value change
  double Tolerance = 0;               // largest bound used on a linear figure's error
};
