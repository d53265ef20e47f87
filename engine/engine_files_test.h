// Test support for the calculator: a fresh run in a scratch directory, and
// the files of the worked example.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "engine/explain.h"
#include "engine/ranking.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "model/weights_file.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

// The panel: options A and B; Cost (60) over Price (70) and Upkeep (30),
// then Quality (40). Two juries; the averages are A 70.4 and B 45.7.
inline void WritePanelFiles() {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  WriteFileBytes("JURY2.VAL", ValuesFileBytes("Panel", {60, 50, 60, 50, 90, 50}));
}

// Two panels that a ranking of the computed reals gets wrong.
//
// The inverted deep tree, 8 levels: Whole (50) over Big (100), Mid (100)
// and Tiny (1), and a chain Deep1 (-1) > Deep2 (1) > ... > Deep8 (1). Both
// options rate Big 100, Mid 53, Tiny 5: 15305 / 200 = 76.525 exactly. A
// rates Deep8 1, which takes exactly 10^-16 off its score, a part the sum
// of reals loses: the reals tie, and a ranking of reals lists A first,
// 76.52 above B's 76.53.
inline void WriteInvertedDeepTree() {
  WeightsFixture weights;
  weights.Options = {"A", "B"};
  WeightsFixtureNode whole{"Whole", "", 50, {}, {}};
  whole.Children = {{"Big", "", 100, {}, {}}, {"Mid", "", 100, {}, {}}, {"Tiny", "", 1, {}, {}}};
  WeightsFixtureNode deepest{"Deep8", "", 1, {}, {}};
  for (int level = 7; level >= 1; --level) {
    WeightsFixtureNode above{"Deep" + std::to_string(level), "", static_cast<std::int16_t>(level == 1 ? -1 : 1),
                             {}, {}};
    above.Children.push_back(std::move(deepest));
    deepest = std::move(above);
  }
  weights.Features = {whole, deepest};
  WriteFileBytes("DEEP.WGT", WeightsFileBytes(weights));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("One", {100, 100, 53, 53, 5, 5, 1, 0}));
}

// The exact tie: one leaf of weight 7 and eight files; B's values are A's
// in another order, so both score exactly 1351/400 (3.3775, shown 3.38),
// but the reals, summed file by file, put B a hair ahead, and a ranking of
// reals lists the second option first.
inline void WriteExactTie() {
  WeightsFixture weights;
  weights.Options = {"A", "B"};
  weights.Features = {{"Only", "", 7, {}, {}}};
  WriteFileBytes("TIE.WGT", WeightsFileBytes(weights));
  const std::int16_t a[] = {37, 40, 25, 69, 86, 80, 26, 23};
  const std::int16_t b[] = {26, 86, 40, 80, 37, 25, 23, 69};
  for (int f = 0; f < 8; ++f) {
    WriteFileBytes("J" + std::to_string(f + 1) + ".VAL", ValuesFileBytes("J", {a[f], b[f]}));
  }
}

// The records a test passes into the engine, as a run keeps them, for the
// loaded tree and the values files of the current directory.
struct EngineRun {
  Workspace Files;
  ScoringPlan Plan;
  int ThreadLimit = DefaultThreadLimit;  // given to the plan of every call
  PanelTotals Totals;
  RankedScores Ranking;
};
inline EngineRun TestRun;

inline void ResetTestRun() { TestRun = EngineRun{}; }

// The plan of the loaded tree.
inline void PrepareScores(const FeatureNode* root) { TestRun.Plan = MakeScoringPlan(root, Loaded.OptionCount); }

// Loads the named weights file and prepares the scoring, as a run does.
inline void LoadAndPrepare(const char* weightsFile) {
  TestRun.Files.WeightsFileName = weightsFile;
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
}

inline ScoringPlan PlanOfTestRun() {
  ScoringPlan plan = TestRun.Plan;
  plan.ThreadLimit = TestRun.ThreadLimit;
  return plan;
}

inline std::vector<Text> ValuesFilesHere() {
  std::vector<Text> names;
  EXPECT_FALSE(Failed(ListValuesFiles(AT_FDCWD, names)));
  return names;
}

// Every values file of the current directory summed into TestRun.Totals.
inline RunStatus SumDirectory(std::vector<SurplusFile>* surplus = nullptr) {
  return SumValuesFiles(PlanOfTestRun(), ValuesFilesHere(), TestRun.Totals, surplus);
}
inline void AverageTotals() { AverageScoreTotals(TestRun.Plan, TestRun.Totals); }
inline void RankTotals() { TestRun.Ranking = RankOptions(TestRun.Plan, TestRun.Totals); }
inline ExactScore ExactAverageOf(int option) { return ExactAverage(TestRun.Plan, TestRun.Totals, option); }

// The explanation of the current directory with the loaded tree; a file
// that cannot be read fails the test.
inline Explanation ExplainDirectory(int depth, ExplainStatistics* statistics = nullptr,
                                    const SamplingSettings& sampling = SamplingSettings(),
                                    bool lineEnds = true) {
  ExplainInput input;
  input.Plan = PlanOfTestRun();
  input.WeightsFile = TestRun.Files.WeightsFileName;
  for (int i = 1; i <= Loaded.OptionCount; ++i) input.OptionNames.push_back(TestRun.Files.OptionNames[i]);
  input.Files = ValuesFilesHere();
  input.Shapes = TreeShapes(Loaded.TreeRoot);
  input.Names = TreeNames(Loaded.TreeRoot);
  Explanation explanation;
  const RunStatus status = ExplainRanking(std::move(input), depth, explanation, statistics, sampling, lineEnds);
  EXPECT_FALSE(Failed(status)) << status.Code << " at " << status.Place;
  return explanation;
}

class CalcTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    ResetTestRun();
    directory_ = std::make_unique<ScratchDirectory>();
  }
  void TearDown() override { directory_.reset(); }

  std::unique_ptr<ScratchDirectory> directory_;
};
