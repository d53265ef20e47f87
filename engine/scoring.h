// Weighted scoring of the values files against the feature tree.
//
// A leaf's own score for an option is (value x weight) / 100, the product
// formed as a whole number; an inner feature's is (sum of its children's own
// scores x weight) / 100; a file's score is the sum over the top-level
// features. Sibling sums are formed from the back, own(S1) + (own(S2) + (...
// + own(Sn))), and every result here is bit for bit that arithmetic.
//
// The tree is flattened once into a plan that walks the features in reverse
// pre-order, so that each sibling list is met from its last feature to its
// first and a node is met after all of its descendants. One accumulator per
// depth then carries the running sum of a list: no recursion, and a values
// file is scored in one backward pass over its values, as they lie in the
// file.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <vector>

#include "engine/exact_score.h"
#include "model/feature_tree.h"
#include "platform/large_block.h"
#include "platform/run_status.h"
#include "platform/text_type.h"

// One step of the backward walk: a run of sibling leaves that stand next to
// each other in the file, or one inner feature whose children are summed.
struct ScoringStep {
  std::int32_t Depth;      // 0 for the top level
  std::int32_t LeafCount;  // leaves of a run; 0 for an inner feature
  std::int64_t FirstLeaf;  // file-order index of the run's first leaf
  std::int16_t Weight;     // an inner feature's weight
  bool StartsList;         // the step holds the last feature of its list
};

// Most threads that score values files at once, unless told otherwise:
// past about this many the reading of the files, not the scoring, sets the
// pace.
constexpr int DefaultThreadLimit = 8;

struct ScoringPlan {
  // The directory the values files are read from, as a descriptor that the
  // plan does not own (AT_FDCWD: the current directory).
  int Directory = AT_FDCWD;
  // Most threads the plan's passes score and explain on; fewer run where
  // the process may use fewer processors or there is less work.
  int ThreadLimit = DefaultThreadLimit;
  bool TreePresent = false;
  std::uint8_t OptionCount = 0;
  std::int32_t Depths = 0;     // accumulators a walk needs
  std::int64_t LeafCount = 0;  // leaves of the tree, in file order
  std::vector<ScoringStep> Steps;          // in walking order
  std::vector<std::int16_t> LeafWeights;   // in file order
  // Per step, for a run of leaves: the whole number that turns the run's sum
  // of value x weight into its share of the file's exact score, counted in
  // units of 1 / 100^Depths: the weights of the features above the run,
  // times 100 for every level between the run and the deepest one.
  std::vector<ExactWhole> RunFactors;
};

// Working storage of one scoring thread, reused from file to file.
struct ScoringScratch {
  std::vector<double> Accumulators;  // MaxOptions per depth
  // One file's values, in file order.
  std::vector<std::int16_t, LargeBlockAllocator<std::int16_t>> Values;
  Text Owner;  // the file's owner text
  // Bytes of the file after the values the plan needs: more than 0 for a
  // file most likely made with another weights file.
  std::int64_t SurplusBytes = 0;
  // The last file's exact score per option, option 1 first, in units of
  // 1 / 100^Depths of the plan.
  ExactWhole Exact[MaxOptions];
};

// The plan for the tree from `root` (null: an empty tree) with `optionCount`
// options.
ScoringPlan MakeScoringPlan(const FeatureNode* root, std::uint8_t optionCount);
// The same plan from the shapes of the tree's features in pre-order, as
// TreeShapes gives them or LoadWeightsShapes reads them without a tree.
ScoringPlan MakeScoringPlan(const FeatureShapes& shapes, std::uint8_t optionCount);

// The plan's RunFactors from its steps, again after a weight was changed.
void FillRunFactors(ScoringPlan& plan);

// One file's score per option: `values` holds LeafCount x OptionCount
// values, leaf by leaf in file order, option 1 first. Needs a tree. The
// exact scores go into scratch.Exact.
ScoreArray ScoreChain(const ScoringPlan& plan, const std::int16_t* values,
                      ScoringScratch& scratch);

// Where a recording walk writes own scores: per step of the plan a slot, or
// -1 for none; a run of leaves takes consecutive slots, its first leaf
// first. Own holds the plan's option count of doubles per slot, option 1
// first.
struct OwnScoreRecord {
  std::vector<std::int32_t> StepSlots;
  double* Own = nullptr;
};

// ScoreChain, also writing the own score of every feature with a slot: the
// very doubles the walk adds into its sums.
ScoreArray ScoreChainRecording(const ScoringPlan& plan, const std::int16_t* values,
                               ScoringScratch& scratch, const OwnScoreRecord& record);

// A leaf's (value x weight) / 100 as the scoring forms it on this machine:
// the same double as the division, also where it is computed without one.
double ScoringQuotient(std::int32_t product);

// A file that could not be read: its run-time error code and place.
using FileFailure = RunStatus;

// The "*.VAL" entries of the directory open as `directory`, in directory
// order; a failed search fails as "FindFirst in *.VAL".
RunStatus ListValuesFiles(int directory, std::vector<Text>& names);

// Reads one values file of plan.Directory (opened read-only) into scratch.Values: the header,
// then the values the plan needs; bytes after them are not read. The owner
// text goes into scratch.Owner, the bytes after the values into
// scratch.SurplusBytes.
FileFailure ReadValuesFile(const Text& name, const ScoringPlan& plan, ScoringScratch& scratch);
