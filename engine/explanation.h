// What `vorncalc --explain` tells about a ranking: why the winner won and how
// sure that is. Every figure comes from the scoring engine (the same sums in
// the same order as the ranking), so nothing here can disagree with the
// report. Filled by the explanation, written as text, JSON or an HTML page.
//
// Every figure is a Figure (engine/figure.h): the engine's real and, where
// it is in range, its exact fraction, whose digits the faces show
// (FigureText) so that no two figures disagree with each other or with
// exact arithmetic.
//
// Options are numbered 1 to OptionCount as in the weights file; every list
// of scores here is in option order. "The winner" is the option at rank
// position 1 as RankOptions orders the scores (ties resolved as it does,
// exact fractions compared where they are in range). Names and texts are in
// code page 437, as the files hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/feature_path.h"
#include "engine/figure.h"
#include "model/recovery_files.h"
#include "platform/large_block.h"
#include "platform/text_type.h"

struct RankingEntry {
  int Rank = 0;       // 1 for the best
  int Option = 0;     // option number
  Figure Score;       // the averaged score
};

struct FileExplanation {
  std::string File;            // the name as the directory search gives it
  Text Owner;                  // the file's owner text
  std::vector<Figure> Scores;  // this file's own score per option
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
  std::vector<Figure> Scores;
};

struct OptionSpread {
  int Option = 0;
  Figure Min, Max, Mean;  // over the file scores
  Figure StandardDeviation;  // the square root of the exact variance (Root)
};

struct LeaveOneOut {
  std::string File;  // the file left out
  int Winner = 0;    // the winner without it
};

// The whole-number weight from 0 to 100 nearest to the feature's own at
// which the winner changes, all other weights as they are.
struct WeightChange {
  std::int32_t Feature = 0;  // place in Explanation::Features
  std::int16_t Weight = 0;
  std::int16_t NewWeight = 0;
  int Winner = 0;  // the winner with the new weight
};

// The smallest change of one value (one file, one leaf, one option) to a
// value from 0 to 100 that changes the winner.
struct ValueChange {
  std::string File;
  std::int32_t Feature = 0;  // the leaf: its place in Explanation::Features
  int Option = 0;
  std::int16_t Value = 0;
  std::int16_t NewValue = 0;
  int Winner = 0;
};

// A feature of the tree, for the lists that name features by their place in
// Explanation::Features: its name and the feature above it.
struct ExplainedFeature {
  Text Name;
  std::int32_t Parent = -1;  // place in Explanation::Features, -1 at the top
  std::int32_t Depth = 1;    // 1 for a top-level feature
};

// One feature's weight w moved over [0, S], S the sum of the weights of its
// group of siblings, each sibling's weight scaled by (S - w) / (S - w0) so
// that the sum stays S: real weights that no file holds. Every option's
// score is then a straight line in w. Only for groups whose weights are all
// at least 0, with two members or more and S above 0, and a feature whose
// own weight w0 is below S. The lines themselves stand in
// Explanation::SensitivitySlopes.
struct WeightSensitivity {
  std::int32_t Feature = 0;  // place in Explanation::Features
  std::int16_t Weight = 0;   // w0
  // The weight nearest to w0 at which the winner changes (of two equally
  // near, the lower), and the option that wins past it; at an end of the
  // range, the option that wins there.
  bool Flips = false;
  bool FlipAbove = false;    // the flip lies above w0 (or at it, going up)
  std::int32_t FlipWinner = 0;
  // The same weight as a fraction: its place in Explanation::FlipFractions,
  // -1 where it is not known (FlipFractionOf below).
  std::int32_t FlipFraction = -1;
  std::int64_t Sum = 0;      // S
  double FlipWeight = 0;
};

// What is drawn anew in each sample: the weights at random with each
// group's sum kept, the weights near their own, or the values files.
enum class SamplingModel { Weights, Near, Files };

// How the samples are drawn: as many per model, from this seed.
struct SamplingSettings {
  std::int64_t Samples = 10000;  // 0 samples nothing
  std::uint64_t Seed = 1;
  double Spread = 10;            // the near model's points either side of a weight
};

// How often each option takes each rank over the samples of one model.
struct RankAcceptability {
  SamplingModel Model = SamplingModel::Weights;
  std::int64_t Samples = 0;
  std::uint64_t Seed = 0;
  double Spread = 0;  // the near model's points either side of a weight
  // Per option (option order), the share of samples at rank 1, 2, ...;
  // every row and every column adds up to 1.
  std::vector<std::vector<double>> Shares;
  std::vector<double> FirstError;  // per option: the standard error of its share of first places
  // [a][b]: the share of samples in which option a ranks above option b.
  std::vector<std::vector<double>> Pairwise;
};

// One cell (a leaf and an option) where the evaluators' values differ, for
// the panel's agenda.
struct DisagreementCell {
  std::int32_t Feature = 0;  // the leaf: its place in Explanation::Features
  int Option = 0;
  std::vector<std::int16_t> Values;  // per file, in the order of Explanation::Files
  std::int16_t Lowest = 0, Highest = 0;
  Figure StandardDeviation;  // over the files (divided by their number), a Root
  // What the cell's disagreement could move the option's averaged score,
  // and so the margin: the product of the weights from the top down to
  // the leaf, / 100 each, times (Highest - Lowest), the way from the whole
  // panel at the lowest value to the whole panel at the highest.
  Figure AtStake;
  // The file furthest from the others: its distance from the median is
  // more than three times the median absolute distance and no other file's
  // is as far. -1 where there is none.
  std::int32_t Outlier = -1;
};

// The spread (highest minus lowest value) of one leaf per option, a row of
// the page's map of where the panel disagrees.
struct SpreadRow {
  std::int32_t Feature = 0;          // the leaf
  std::vector<std::int16_t> Ranges;  // option order
};

// How sure the winner is, in one of three classes (engine/verdict.h has the
// rule), with the figures that decide it.
enum class VerdictClass { Clear, Likely, TooClose };

enum class ReasonKind {
  OneOption,    // nothing to compare
  Tie,          // the first two are tied exactly
  Margin,       // the lead of the first over the second
  Files,        // how many files have the winner as their own
  LeaveOneOut,  // a file left out gives another winner
  WeightChange,       // a whole weight changed alone gives another winner
  GroupWeightChange,  // a weight moved within its group gives another winner
  ValueChange,  // one value changed gives another winner
  Samples,      // the lowest share of first places over the sampling models
  Stable,       // no single file, weight within the limit or value changes the winner
};

struct VerdictReason {
  ReasonKind Kind = ReasonKind::Margin;
  int Winner = 0;   // the option the change makes the winner (or the runner-up, for a margin)
  Figure Amount;    // the margin; a share of first places (0 to 1); the group weight
  std::int64_t Count = 0, Of = 0;  // files with the winner as their own, of all files
  bool AllDiffer = false;          // every file has another own winner
  std::size_t Entry = 0;  // the LeftOut, WeightChanges, NearestFlips or ValueChanges entry, or the model
};

struct PanelVerdict {
  VerdictClass Class = VerdictClass::Clear;
  std::vector<int> Contenders;          // in the ranking's order, the winner first
  std::vector<VerdictReason> Reasons;   // the two or three that decide the class
};

struct Explanation {
  Text Title;                 // the weights file's name, for the heading
  std::int64_t RunTime = -1;  // seconds since 1970 (UTC) when the run began, -1 unknown
  std::vector<Text> OptionNames;        // option 1 first
  std::vector<RankingEntry> Ranking;    // best first
  std::vector<FileExplanation> Files;   // in the order they were scored
  std::vector<RecoveryFile> RecoveryFiles;  // beside them, never scored
  int ContributionDepth = 1;            // --depth
  std::vector<Contribution> Contributions;  // pre-order, down to ContributionDepth
  FeaturePath Separating;               // the feature that separates the first two options most
  std::vector<OptionSpread> Spread;     // option order
  std::vector<std::string> Dissenting;  // files whose own winner is not the panel's
  Figure Margin;                        // first minus second option, in points
  std::vector<LeaveOneOut> LeftOut;     // one per file (none with a single file)
  std::vector<WeightChange> WeightChanges;  // by the size of the change
  // The five smallest over all files, leaves and options, by size (then
  // leaf, then option); at most one per leaf and option, in the earliest
  // file that needs no more.
  std::vector<ValueChange> ValueChanges;
  std::vector<ExplainedFeature> Features;      // every feature of the tree, in pre-order
  // Pre-order. With many features these lists are long: they are kept in
  // large blocks (platform/large_block.h).
  std::vector<WeightSensitivity, LargeBlockAllocator<WeightSensitivity>> Sensitivity;
  // The lines: option o's score with the weight of entry k at w is
  // SensitivityBase[o] + (w - w0) x SensitivitySlopes[k x options + o]
  // (SensitivityScore below), the base being the averaged score.
  std::vector<double> SensitivityBase;  // option order
  std::vector<double, LargeBlockAllocator<double>> SensitivitySlopes;
  std::vector<ExactScore> FlipFractions;  // the flips known as fractions, in the order of their entries
  std::vector<std::size_t> NearestFlips;  // entries of Sensitivity that flip, nearest flip first
  // The ends of the lines of the entries the page draws (features down to
  // ContributionDepth), each option's score at w = 0 and at w = S as a
  // figure, exact where in range: row SensitivityEndRow[k] (or -1) of
  // SensitivityAtZero and SensitivityAtSum, one figure per option.
  std::vector<std::int32_t> SensitivityEndRow;
  std::vector<Figure> SensitivityAtZero, SensitivityAtSum;
  std::vector<RankAcceptability> Acceptability;  // weights, near, files (where there are 2 files)
  // The cells most worth the panel's discussion, by what is at stake (then
  // leaf, then option), at most DisagreementShown.
  std::vector<DisagreementCell> Disagreement;
  std::vector<SpreadRow> SpreadMap;     // pre-order: every leaf, or the leaves of most at stake
  std::vector<std::int32_t> Unrated;    // leaves every file holds at 0 for every option, pre-order
  std::vector<bool> UnratedFeature;     // per feature: it and every leaf below it unrated
  PanelVerdict Verdict;
};

constexpr std::size_t DisagreementShown = 10;

// Whether a feature (its place in Features) is unrated: every file holds 0
// for every option of each leaf at or below it.
inline bool IsUnrated(const Explanation& explanation, std::int32_t feature) {
  return feature >= 0 && static_cast<std::size_t>(feature) < explanation.UnratedFeature.size() &&
         explanation.UnratedFeature[static_cast<std::size_t>(feature)];
}

// The names from the top-level feature down to feature `feature`.
inline FeaturePath FeaturePathOf(const Explanation& explanation, std::int32_t feature) {
  std::vector<Text> names;
  for (std::int32_t f = feature; f >= 0; f = explanation.Features[static_cast<std::size_t>(f)].Parent) {
    names.push_back(explanation.Features[static_cast<std::size_t>(f)].Name);
  }
  return FeaturePath(std::vector<Text>(names.rbegin(), names.rend()));
}

// The same names as one text, as PathText writes a path: "Cost > Price".
inline Text FeaturePathText(const Explanation& explanation, std::int32_t feature) {
  std::vector<std::int32_t> chain;
  for (std::int32_t f = feature; f >= 0; f = explanation.Features[static_cast<std::size_t>(f)].Parent) {
    chain.push_back(f);
  }
  Text text;
  for (std::size_t k = chain.size(); k-- > 0;) {
    if (!text.empty()) text += " > ";
    text += explanation.Features[static_cast<std::size_t>(chain[k])].Name;
  }
  return text;
}

// The flip weight of a sensitivity entry as a fraction; not Known where it
// is not.
inline ExactScore FlipFractionOf(const Explanation& explanation, const WeightSensitivity& entry) {
  if (entry.FlipFraction < 0) return ExactScore{};
  return explanation.FlipFractions[static_cast<std::size_t>(entry.FlipFraction)];
}

// Option `option`'s score (from 1) with the weight of sensitivity entry k
// at w, as the sensitivity computes it.
inline double SensitivityScore(const Explanation& explanation, std::size_t k, int option, double w) {
  const std::size_t o = static_cast<std::size_t>(option - 1);
  const double slope = explanation.SensitivitySlopes[k * explanation.SensitivityBase.size() + o];
  return explanation.SensitivityBase[o] + (w - explanation.Sensitivity[k].Weight) * slope;
}

// Option `option`'s score (from 1) at one end of entry k's line: at w = 0,
// or at w = S with `atSum`; the exact figure where the entry's ends were
// kept, the real of SensitivityScore otherwise.
inline Figure SensitivityEnd(const Explanation& explanation, std::size_t k, int option, bool atSum) {
  const std::int32_t row = k < explanation.SensitivityEndRow.size() ? explanation.SensitivityEndRow[k] : -1;
  if (row < 0) {
    return Figure(SensitivityScore(explanation, k, option, atSum ? static_cast<double>(explanation.Sensitivity[k].Sum) : 0.0));
  }
  const std::size_t at = static_cast<std::size_t>(row) * explanation.SensitivityBase.size() +
                         static_cast<std::size_t>(option - 1);
  return atSum ? explanation.SensitivityAtSum[at] : explanation.SensitivityAtZero[at];
}

// How the explanation came about, for tests and the benchmark.
struct ExplainStatistics {
  std::int64_t WeightRescorings = 0;  // whole-panel rescorings to settle a weight change
  std::int64_t ValueRescorings = 0;   // one-file rescorings to settle a value change
  double Tolerance = 0;               // largest bound used on a linear figure's error
};
