#include "engine/score_totals.h"
#include "engine/scoring.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "model/weights_file.h"
#include "platform/worker_thread.h"
#include "testing/portable_random.h"

namespace {

// The accumulation without its message: the sums, then the average.
RunStatus SumAndAverage() {
  const RunStatus status = SumDirectory();
  if (!Failed(status) && TestRun.Totals.ValuesFileCount > 0) AverageTotals();
  return status;
}

// The recursive scoring exactly as the rule reads: a leaf's (value x weight)
// / 100; an inner node's children's chain times the weight, then / 100; the
// rest of the chain added to each node's own score.
ScoreArray* ReferenceScoreChain(FeatureNode* node, int options) {
  ScoreArray& own = *node->Scores;
  if (IsLeaf(node)) {
    for (int i = 1; i <= options; ++i) {
      own[i] = static_cast<double>((*node->Values)[i] * node->Weight) / 100.0;
    }
  } else {
    node->Scores = ReferenceScoreChain(node->FirstChild, options);
    for (int i = 1; i <= options; ++i) {
      (*node->Scores)[i] = ((*node->Scores)[i] * static_cast<double>(node->Weight)) / 100.0;
    }
  }
  if (node->NextSibling != nullptr) {
    const ScoreArray* rest = ReferenceScoreChain(node->NextSibling, options);
    for (int i = 1; i <= options; ++i) (*node->Scores)[i] = (*node->Scores)[i] + (*rest)[i];
  }
  return node->Scores;
}

std::vector<FeatureNode*> Preorder(FeatureNode* root) {
  std::vector<FeatureNode*> nodes;
  for (FeatureNode* node = root; node != nullptr; node = NextInPreorder(node)) nodes.push_back(node);
  return nodes;
}

// Gives every leaf a ValueArray from `values` (file order) and every node a
// ScoreArray, then scores with the reference.
ScoreArray ReferenceScores(FeatureNode* root, const std::vector<std::int16_t>& values, int options) {
  std::size_t next = 0;
  for (FeatureNode* node : Preorder(root)) {
    node->Scores = NewScoreArray();
    if (!IsLeaf(node)) continue;
    node->Values = NewValueArray();
    for (int i = 1; i <= options; ++i) (*node->Values)[i] = values[next++];
  }
  return *ReferenceScoreChain(root, options);
}

struct RandomTrees {
  std::mt19937 Random{20240617};

  int Between(int low, int high) { return DrawBetween<int>(Random, low, high); }

  std::int16_t Weight() {
    switch (Between(0, 7)) {
      case 0: return 0;
      case 1: return 400;
      case 2: return static_cast<std::int16_t>(Between(-300, -1));
      case 3: return static_cast<std::int16_t>(Between(-32768, 32767));
      default: return static_cast<std::int16_t>(Between(1, 100));
    }
  }

  std::int16_t Value() {
    switch (Between(0, 9)) {
      case 0: return -32768;
      case 1: return 32767;
      case 2: return static_cast<std::int16_t>(Between(-100, -1));
      default: return static_cast<std::int16_t>(Between(0, 100));
    }
  }

  // A sibling list of 1..5 nodes under `parent` (null: the top level).
  FeatureNode* List(FeatureNode* parent, int depth) {
    FeatureNode* first = parent != nullptr ? AddChild(parent, "c") : InitNode(NewNode(), "t");
    FeatureNode* node = first;
    const int count = Between(1, 5);
    for (int k = 0; k < count; ++k) {
      if (k > 0) node = AddSibling(node, "s");
      node->Weight = Weight();
      if (depth < 6 && Between(0, 2) == 0) List(node, depth + 1);
    }
    return first;
  }
};

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

class ScoringTest : public CalcTest {};

TEST_F(ScoringTest, MatchesTheRecursiveRuleBitForBitOnRandomTrees) {
  RandomTrees trees;
  for (int round = 0; round < 300; ++round) {
    ResetLoadedData();
    const int options = 1 + round % 9;
    FeatureNode* root = trees.List(nullptr, 1);
    const ScoringPlan plan = MakeScoringPlan(root, static_cast<std::uint8_t>(options));
    std::vector<std::int16_t> values(static_cast<std::size_t>(plan.LeafCount) * options);
    for (std::int16_t& value : values) value = trees.Value();
    ScoringScratch scratch;
    const ScoreArray engine = ScoreChain(plan, values.data(), scratch);
    const ScoreArray reference = ReferenceScores(root, values, options);
    for (int i = 1; i <= options; ++i) {
      ASSERT_EQ(Bits(engine[i]), Bits(reference[i]))
          << "round " << round << " option " << i << ": " << engine[i] << " vs " << reference[i];
    }
  }
}

// The walk may form a leaf's quotient without dividing; it must still be the
// division's double for every product two 16-bit numbers can give.
TEST(ScoringQuotientTest, IsTheCorrectlyRoundedQuotient) {
  auto same = [](std::int32_t product) {
    return Bits(ScoringQuotient(product)) == Bits(static_cast<double>(product) / 100.0);
  };
  for (std::int32_t product = -(1 << 21); product <= (1 << 21); ++product) {
    ASSERT_TRUE(same(product)) << product;
  }
  std::mt19937 random(7);
  for (int k = 0; k < 2000000; ++k) {
    const std::int32_t product = DrawBetween<std::int32_t>(random, -(1 << 30), 1 << 30);
    ASSERT_TRUE(same(product)) << product;
  }
  for (std::int32_t product : {-(1 << 30), 1 << 30, 32767 * 32767, -32768 * 32767}) {
    EXPECT_TRUE(same(product)) << product;
  }
}

TEST_F(ScoringTest, ScoresTheWorkedExample) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  TestRun.Files.WeightsFileName = "PANEL.WGT";
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
  ScoringScratch scratch;
  const std::vector<std::int16_t> first = {80, 60, 40, 90, 70, 0};
  const std::vector<std::int16_t> second = {60, 50, 60, 50, 90, 50};
  const ScoreArray a = ScoreChain(TestRun.Plan, first.data(), scratch);
  const ScoreArray b = ScoreChain(TestRun.Plan, second.data(), scratch);
  EXPECT_DOUBLE_EQ(a[1], 68.8);
  EXPECT_DOUBLE_EQ(a[2], 41.4);
  EXPECT_DOUBLE_EQ(b[1], 72.0);
  EXPECT_DOUBLE_EQ(b[2], 50.0);
}

// Weights and values chosen so that every partial result is exact.
TEST_F(ScoringTest, WeightsAreNeitherRescaledNorClamped) {
  struct Case {
    const char* What;
    std::int16_t ParentWeight, FirstWeight, SecondWeight, FirstValue, SecondValue;
    double Expected;
  };
  const Case cases[] = {
      {"weights adding up to 100, values 100", 100, 40, 60, 100, 100, 100.0},
      {"children adding up to 50 halve the parent", 100, 25, 25, 100, 100, 50.0},
      {"a weight of 400 on a value of 100", 100, 400, 0, 100, 100, 400.0},
      {"a weight of 0 adds nothing", 100, 0, 100, 80, 20, 20.0},
      {"a value of 0 adds nothing", 100, 50, 50, 0, 60, 30.0},
      {"negative weight and value", -50, 100, 100, -20, 60, -20.0},
  };
  for (const Case& c : cases) {
    ResetLoadedData();
    FeatureNode* parent = InitNode(NewNode(), "p");
    parent->Weight = c.ParentWeight;
    FeatureNode* first = AddChild(parent, "a");
    FeatureNode* second = AddSibling(first, "s");
    first->Weight = c.FirstWeight;
    second->Weight = c.SecondWeight;
    const ScoringPlan plan = MakeScoringPlan(parent, 1);
    const std::vector<std::int16_t> values = {c.FirstValue, c.SecondValue};
    ScoringScratch scratch;
    EXPECT_EQ(ScoreChain(plan, values.data(), scratch)[1], c.Expected) << c.What;
  }
}

// Neither shape may cost a stack frame per node.
TEST_F(ScoringTest, ScoresAMillionTopLevelFeaturesAndAChainOfAHundredThousandLevels) {
  FeatureNode* root = InitNode(NewNode(), "t");
  FeatureNode* node = root;
  for (int k = 1; k < 1000000; ++k) node = AddSibling(node, "s");
  ScoringPlan plan = MakeScoringPlan(root, 1);
  std::vector<std::int16_t> values(1000000, 1);
  ScoringScratch scratch;
  EXPECT_EQ(ScoreChain(plan, values.data(), scratch)[1], 1000000.0);

  ResetLoadedData();
  root = InitNode(NewNode(), "d");
  node = root;
  for (int level = 1; level < 100000; ++level) node = AddChild(node, "d");
  plan = MakeScoringPlan(root, 2);
  EXPECT_EQ(plan.Depths, 100000);
  values = {50, -7};
  const ScoreArray scores = ScoreChain(plan, values.data(), scratch);
  EXPECT_EQ(scores[1], 50.0);
  EXPECT_EQ(scores[2], -7.0);
}

TEST_F(ScoringTest, AveragesTheValuesFilesOfTheDirectory) {
  WritePanelFiles();
  TestRun.Files.WeightsFileName = "PANEL.WGT";
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
  SumAndAverage();
  EXPECT_EQ(TestRun.Totals.ValuesFileCount, 2);
  EXPECT_EQ(TestRun.Totals.Scores[1], (68.8 + 72.0) / 2);
  EXPECT_EQ(TestRun.Totals.Scores[2], (41.4 + 50.0) / 2);
}

// (Run as root, the mode does not stop a read-write open; as anyone else the
// test also shows that values files are opened for reading only.)
TEST_F(ScoringTest, FindsHiddenFilesAndReadsReadOnlyOnes) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes(".hidden.val", ValuesFileBytes("", {80, 60, 40, 90, 70, 0}));
  ASSERT_EQ(chmod(".hidden.val", 0444), 0);
  TestRun.Files.WeightsFileName = "PANEL.WGT";
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
  SumAndAverage();
  EXPECT_EQ(TestRun.Totals.ValuesFileCount, 1);
  EXPECT_DOUBLE_EQ(TestRun.Totals.Scores[1], 68.8);
}

TEST_F(ScoringTest, AnEmptyTreeScoresZeroAndStillReadsEveryHeader) {
  WeightsFixture fixture;
  fixture.Options = {"A", "B", "C"};
  WriteFileBytes("EMPTY.WGT", WeightsFileBytes(fixture));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("x", {}));
  WriteFileBytes("TWO.VAL", ValuesFileBytes("", {}));
  TestRun.Files.WeightsFileName = "EMPTY.WGT";
  LoadWeightsFile(TestRun.Files);
  ASSERT_FALSE(TreePresent());
  PrepareScores(Loaded.TreeRoot);
  SumAndAverage();
  EXPECT_EQ(TestRun.Totals.ValuesFileCount, 2);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Bits(TestRun.Totals.Scores[i]), Bits(0.0)) << i;

  WriteFileBytes("THREE.VAL", ValuesFileBytes("", {}).substr(0, 46));
  const RunStatus failed = SumDirectory();
  EXPECT_EQ(failed.Code, 100);
  EXPECT_EQ(failed.Place, "LoadValuesFile in THREE.VAL");
}

// Random values files for a random tree: the totals are the reference's
// per-file scores added in directory order, whatever the number of threads.
TEST_F(ScoringTest, TotalsDoNotDependOnTheThreads) {
  RandomTrees trees;
  FeatureNode* root = trees.List(nullptr, 1);
  constexpr int options = 9;
  Loaded.OptionCount = options;
  PrepareScores(root);
  ScoreArray expected{};
  for (int file = 0; file < 24; ++file) {
    std::vector<std::int16_t> values(static_cast<std::size_t>(TestRun.Plan.LeafCount) * options);
    for (std::int16_t& value : values) value = trees.Value();
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.VAL", file);
    WriteFileBytes(name, ValuesFileBytes("owner", values));
    const ScoreArray scores = ReferenceScores(root, values, options);
    for (int i = 1; i <= options; ++i) expected[i] = scores[i] + expected[i];
  }
  struct Case {
    int Threads;
    int Starts;  // threads the system lets start; -1: all
  };
  for (const Case c : {Case{1, -1}, Case{2, -1}, Case{8, -1}, Case{8, 0}, Case{8, 2}}) {
    TestRun.ThreadLimit = c.Threads;
    LimitWorkerThreadStarts(c.Starts);
    SumDirectory();
    LimitWorkerThreadStarts(-1);
    EXPECT_EQ(TestRun.Totals.ValuesFileCount, 24);
    for (int i = 1; i <= options; ++i) {
      EXPECT_EQ(Bits(TestRun.Totals.Scores[i]), Bits(expected[i]))
          << c.Threads << " threads, " << c.Starts << " starts, option " << i;
    }
  }
}

// In a child process: 0 when the files score as `expected` with no thread
// allowed to start, else what failed.
int ScoreUnderNoThreadLimit(const ScoreArray& expected) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
  const rlimit none{1, 1};
  if (setrlimit(RLIMIT_NPROC, &none) != 0) return 4;
  WorkerThread probe;
  auto nothing = [] {};
  if (StartWorkerThread(probe, nothing)) {  // the limit does not hold
    JoinWorkerThread(probe);
    return 5;
  }
  SumDirectory();
  if (TestRun.Totals.ValuesFileCount != 8) return 6;
  for (int i = 1; i <= 2; ++i) {
    if (Bits(TestRun.Totals.Scores[i]) != Bits(expected[i])) return 7;
  }
  return 0;
}

// Under a process limit that lets no thread start (set in a child process,
// as an unprivileged user where the test runs as root, whom the limit does
// not bind), the files are scored on the calling thread alone: the same
// totals, and the run goes on.
TEST_F(ScoringTest, AProcessLimitThatRefusesEveryThreadStillScoresEveryFile) {
  WritePanelFiles();
  TestRun.Files.WeightsFileName = "PANEL.WGT";
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
  for (int k = 3; k <= 8; ++k) {
    WriteFileBytes("JURY" + std::to_string(k) + ".VAL", ReadFileBytes(k % 2 ? "JURY1.VAL" : "JURY2.VAL"));
  }
  TestRun.ThreadLimit = 8;
  SumDirectory();
  const ScoreArray expected = TestRun.Totals.Scores;
  ASSERT_EQ(chmod(".", 0755), 0);  // for the unprivileged user
  EXPECT_EXIT(std::_Exit(ScoreUnderNoThreadLimit(expected)), testing::ExitedWithCode(0), "");
}

// With weights and values as the editors make them (and negative weights),
// every tree up to 8 levels has its exact score known, and it agrees with the
// computed real to the last few bits; a factor wrong anywhere in the tree
// would show at once.
TEST_F(ScoringTest, ExactScoresAreKnownUpTo8LevelsAndAgreeWithTheReals) {
  RandomTrees trees;
  for (int round = 0; round < 60; ++round) {
    ResetLoadedData();
    ResetTestRun();
    constexpr int options = 3;
    Loaded.OptionCount = options;
    FeatureNode* root = trees.List(nullptr, 1);  // up to 6 levels
    // Down to the eighth level under the first leaf.
    FeatureNode* node = root;
    int levels = 1;
    for (; node->FirstChild != nullptr; ++levels) node = node->FirstChild;
    for (; levels < 8; ++levels) node = AddChild(node, "deeper");
    for (FeatureNode* each : Preorder(root)) each->Weight = static_cast<std::int16_t>(DrawBetween(trees.Random, -100, 100));
    PrepareScores(root);
    ASSERT_EQ(TestRun.Plan.Depths, 8);
    for (int file = 0; file < 3; ++file) {
      std::vector<std::int16_t> values(static_cast<std::size_t>(TestRun.Plan.LeafCount) * options);
      for (std::int16_t& v : values) v = static_cast<std::int16_t>(DrawBetween(trees.Random, 0, 100));
      WriteFileBytes("F" + std::to_string(file) + ".VAL", ValuesFileBytes("", values));
    }
    SumDirectory();
    AverageTotals();
    for (int i = 1; i <= options; ++i) {
      const ExactScore exact = ExactAverageOf(i);
      ASSERT_TRUE(exact.Known) << "round " << round << " option " << i;
      const double fraction = static_cast<double>(exact.Numerator) / static_cast<double>(exact.Denominator);
      EXPECT_NEAR(fraction, TestRun.Totals.Scores[i], 1e-9 * std::max(1.0, std::fabs(fraction)))
          << "round " << round << " option " << i;
    }
  }
}

// The largest products, 2^30 each, would overflow a run's 32-bit sums past
// the first leaf; the exact score still is 3 x 2^30 / 100.
TEST_F(ScoringTest, ExtremeWeightsAndValuesStayExact) {
  WeightsFixture fixture;
  fixture.Options = {"A"};
  for (const char* name : {"X", "Y", "Z"}) fixture.Features.push_back({name, "", -32768, {}, {}});
  WriteFileBytes("WIDE.WGT", WeightsFileBytes(fixture));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("", {-32768, -32768, -32768}));
  TestRun.Files.WeightsFileName = "WIDE.WGT";
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
  SumDirectory();
  const ExactScore exact = ExactAverageOf(1);
  ASSERT_TRUE(exact.Known);
  EXPECT_EQ(exact.Numerator, WholeNumber{3} << 30);
  EXPECT_EQ(exact.Denominator, 100);
  EXPECT_EQ(TestRun.Totals.Scores[1], 3.0 * (1 << 30) / 100);
}

// Beyond what 128 bits hold (a chain of 30 levels) the exact score is not
// known, and the report rounds the real.
TEST_F(ScoringTest, ExactScoresOfVeryDeepTreesAreUnknown) {
  WriteFileBytes("DEEP.WGT", DeepWeightsFileBytes(30, {"A"}));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("", {57}));
  TestRun.Files.WeightsFileName = "DEEP.WGT";
  LoadWeightsFile(TestRun.Files);
  PrepareScores(Loaded.TreeRoot);
  SumDirectory();
  AverageTotals();
  EXPECT_FALSE(ExactAverageOf(1).Known);
  EXPECT_DOUBLE_EQ(TestRun.Totals.Scores[1], 57);
}

class ValuesFileFailureTest : public CalcTest {
 protected:
  void LoadPanelWeights() {
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    TestRun.Files.WeightsFileName = "PANEL.WGT";
    LoadWeightsFile(TestRun.Files);
    PrepareScores(Loaded.TreeRoot);
  }
};

TEST_F(ValuesFileFailureTest, AFileOneValueShortEndsWithError100) {
  LoadPanelWeights();
  WriteFileBytes("SHORT.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70}));
  const RunStatus failed = SumAndAverage();
  EXPECT_EQ(failed.Code, 100);
  EXPECT_EQ(failed.Place, "ReadTreeValues in SHORT.VAL");
}

TEST_F(ValuesFileFailureTest, ExtraBytesAreIgnored) {
  LoadPanelWeights();
  WriteFileBytes("LONG.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0, 999, 999}));
  SumAndAverage();
  EXPECT_DOUBLE_EQ(TestRun.Totals.Scores[1], 68.8);
  EXPECT_DOUBLE_EQ(TestRun.Totals.Scores[2], 41.4);
}

TEST_F(ValuesFileFailureTest, ADirectoryNamedLikeAValuesFileEndsWithItsSystemCode) {
  LoadPanelWeights();
  ASSERT_EQ(mkdir("DIR.VAL", 0755), 0);
  const RunStatus failed = SumAndAverage();
  EXPECT_EQ(failed.Code, 21);
  EXPECT_EQ(failed.Place, "LoadValuesFile in DIR.VAL");
}

// Files are read side by side, but the run ends as the one-by-one run would:
// at the first failing file in directory order, even when a later one fails
// as well.
TEST_F(ValuesFileFailureTest, TheFirstFailingFileInDirectoryOrderIsReported) {
  LoadPanelWeights();
  std::vector<std::int16_t> good = {80, 60, 40, 90, 70, 0};
  for (const char* name : {"A.VAL", "B.VAL", "C.VAL", "E.VAL", "F.VAL"}) {
    WriteFileBytes(name, ValuesFileBytes("", good));
  }
  WriteFileBytes("D.VAL", ValuesFileBytes("", {1}));
  ASSERT_EQ(mkdir("G.VAL", 0755), 0);
  const RunStatus failed = SumDirectory();
  EXPECT_EQ(failed.Code, 100);
  EXPECT_EQ(failed.Place, "ReadTreeValues in D.VAL");
}

}  // namespace
