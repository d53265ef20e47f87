// The explanation's analysis, shared by its parts: the features of the tree
// in pre-order, what one pass over the values files gathers, and the linear
// forms of the scores in one weight or one value. Used only inside the
// engine's explanation (engine/explain.cpp and the files it calls on).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/explanation.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "model/feature_tree.h"

// A feature of the tree in pre-order; its name stands in the explanation's
// list of features (ExplainedFeature), in the same order.
struct Feature {
  std::int32_t Parent;  // index, -1 at the top
  std::int32_t Depth;   // 0 at the top
  std::int64_t Leaf;    // file-order index, -1 for an inner feature
  std::int32_t Step;    // the plan step of an inner feature, -1 for a leaf
  std::int32_t Slot;    // where its own scores are recorded, -1 for none
  std::int16_t Weight;  // the node's, kept here for the passes over all features
};

// The features of these shapes in pre-order.
std::vector<Feature> FeaturesInPreorder(const FeatureShapes& shapes);

// The same features as the explanation lists them, with their names from
// `names` (in the same order), on threads.
std::vector<ExplainedFeature> NamedFeatures(const ScoringPlan& plan, const std::vector<Feature>& features,
                                           const FeatureNames& names);

// Links the features to the plan's steps: inner features come in reverse
// pre-order, a run of leaves starts at its first leaf. Features above
// `depthLimit` get recording slots in pre-order; returns the step slots.
std::vector<std::int32_t> LinkSteps(std::vector<Feature>& features, const ScoringPlan& plan,
                                    int depthLimit, std::int32_t& slots);

// What one pass over the values files gathers.
struct Panel {
  std::vector<std::string> Names;
  std::vector<ScoreArray> FileScores;
  std::vector<double> OwnSums;  // per slot and option (slot x options + option - 1): own scores added in file order
  // Per leaf and option, the values summed over the files: 32-bit sums hold
  // 65,535 files of 16-bit values and are then carried into the wide ones.
  std::vector<std::int32_t> Sums;
  std::vector<std::int64_t> WideSums;
  // Per leaf and option, the lowest and the highest value of any file.
  std::vector<std::int16_t> Lowest, Highest;
  int LargestValue = 0;  // the largest |value| of any file
  std::int64_t OutOfRange = 0;  // values outside 0 to 100 in all files
  ExactWhole ExactTotals[MaxOptions];  // the files' exact scores, added up
  // Per file and option: the file's exact score in units of 1 / 100^Depths.
  std::vector<ExactWhole> FileExact;

  std::int64_t WholeSum(std::size_t cell) const {
    return WideSums.empty() ? Sums[cell] : WideSums[cell] + Sums[cell];
  }
  double Sum(std::size_t cell) const { return static_cast<double>(WholeSum(cell)); }
};

// Every values file of `names` (in plan.Directory) once, in that order: its own scores with the own
// scores of the recorded features, the sums of its values, its warnings
// (which name the weights file `weightsFile` and a leaf by its path among
// `features`, `leafFeatures` giving each leaf's). The files are read on as
// many threads as the report scores on; the first file in that order that
// cannot be read stops the pass, and its failure goes into `failure`.
Panel ReadPanel(const ScoringPlan& plan, std::vector<std::string> names, const std::vector<ExplainedFeature>& features, const std::vector<std::size_t>& leafFeatures,
                const OwnScoreRecord& record, std::int32_t slots, const std::string& weightsFile,
                std::vector<FileExplanation>& files, RunStatus& failure);

struct Analysis {
  ScoringPlan Plan;  // the one every pass scores with
  PanelTotals Totals;  // the averaged scores, as the ranking has them
  std::vector<Feature> Features;
  std::vector<std::size_t> LeafFeatures;  // per leaf in file order: its feature
  Panel Files;
  std::vector<double> Averages;  // option order, as the engine averages them
  int Winner = 0;
  std::vector<double> Reach;     // per feature: product of the weights above / 100 each
  std::vector<double> AbsoluteReach;
  // Per inner feature (in the order of InnerOf) and option: the mean sum of
  // its children's own scores, in exact arithmetic but for rounding.
  std::vector<double> InnerSums;
  std::vector<std::int32_t> InnerOf;  // per feature: its row in InnerSums, -1 for a leaf
  std::vector<double> AbsoluteInner;  // per feature: bound of its |mean children's sum| or |value|
  std::vector<std::int64_t> SubtreeLeaves;  // per feature: the leaves at or below it
  std::int64_t Operations = 0;
  double Magnitude = 0;          // bound of every |score| and |term| sum
  // The first values file that could not be read again for a rescoring (it
  // was changed or removed since the pass): the explanation fails with it.
  // Only the calling thread rescores, so only it writes here.
  mutable RunStatus Failure;

  // The same forms in whole numbers, where the ranking compared exact
  // fractions (ExactRanking). Every exact score of the panel is a whole
  // number over Denominator (files x 100^Depths):
  //   a feature's contribution = weight x ExactReach x inner sum,
  // where ExactReach is the product of the weights above the feature and
  // the inner sum is the leaf's sum of values over the files x
  // LevelScale[depth], or an inner feature's sum of weight x inner sum over
  // its children; the top level's contributions add up to ExactTotals.
  bool ExactRanking = false;
  WholeNumber Denominator = 1;
  WholeNumber FileDenominator = 1;   // 100^Depths, of one file's scores
  ExactWhole ExactTotals[MaxOptions];  // option order
  std::vector<ExactWhole> LevelScale;  // per depth: 100^(Depths - 1 - depth)
  // Per inner feature (in the order of InnerOf): ExactReach, the bound of
  // |inner sum| per unit of value (the sum of |weight x bound| over its
  // children, LevelScale for a leaf), and the inner sums, option 1 first.
  std::vector<ExactWhole> InnerReach;
  std::vector<ExactWhole> InnerBound;
  std::vector<WholeNumber> ExactInnerSums;
  std::vector<bool> ExactInnerKnown;  // per inner feature: all its inner sums fit
  ExactWhole TotalBound;  // the sum of |weight x bound| over the top level

  // The exact forms of one feature, leaf or inner; not Known where out of
  // range or where the ranking is not exact.
  ExactWhole ExactReachOf(std::size_t feature) const;
  ExactWhole ExactInnerOf(std::size_t feature, int option) const;
  ExactWhole ExactBoundOf(std::size_t feature) const;
  // A figure over Denominator: the real beside its exact value.
  Figure AverageFigure(double real, const ExactWhole& numerator) const;

  // The mean children's sum of an inner feature, or the mean value of a leaf.
  double Inner(std::size_t feature, int option) const {
    const Feature& f = Features[feature];
    const int options = Plan.OptionCount;
    if (f.Leaf >= 0) {
      return Files.Sum(static_cast<std::size_t>(f.Leaf) * options + option) /
             static_cast<double>(Files.Names.size());
    }
    return InnerSums[static_cast<std::size_t>(InnerOf[feature]) * options + option];
  }
};

// Reads a file of the panel again into `scratch`; false, with the failure
// kept in analysis.Failure where it holds none yet, when it cannot be read.
bool ReadValuesAgain(const Analysis& analysis, const std::string& name, const ScoringPlan& plan,
                     ScoringScratch& scratch);

// Fills in the reach, the inner sums and the rounding bounds of the lines.
void FormLines(Analysis& analysis);

// Fills in the exact forms of the lines where the ranking is exact.
void FormExactLines(Analysis& analysis);

// Features and candidates are shared out to threads in chunks of this many.
constexpr std::size_t WeightChunk = 1024;

// The nearest weight of each feature at which the winner changes, by the
// size of the change.
std::vector<WeightChange> WeightChanges(const Analysis& analysis, ExplainStatistics& statistics);

// The five smallest changes of one value that change the winner. A file
// that cannot be read again leaves its failure in analysis.Failure.
std::vector<ValueChange> ValueChanges(const Analysis& analysis, ExplainStatistics& statistics);

// Each recorded feature's averaged contribution to every option's score,
// named as `features` name them.
std::vector<Contribution> Contributions(const Analysis& analysis, const std::vector<ExplainedFeature>& features);

// Lets go of what only the weight and value changes use.
void ReleaseChangeLines(Analysis& analysis);

// The file scores' minimum, maximum, mean and standard deviation per option.
std::vector<OptionSpread> Spread(const Analysis& analysis, const std::vector<FileExplanation>& files);

// The winner with each file left out.
std::vector<LeaveOneOut> LeftOut(const Analysis& analysis);
