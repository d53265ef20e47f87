#include "engine/ranking.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "engine/score_totals.h"
#include "model/feature_tree.h"

namespace {

struct RankingCase {
  std::vector<double> Scores;
  std::vector<int> Order;
};

TEST(RankingTest, SortsBestFirstWithTheSelectionSortsTies) {
  const RankingCase cases[] = {
      {{2, 2, 3}, {3, 2, 1}},
      {{5, 5}, {1, 2}},
      {{3, 1, 3}, {1, 3, 2}},
      {{-1, 4.5, 0, 9, 4.5}, {4, 2, 5, 3, 1}},
      {{7}, {1}},
  };
  for (const RankingCase& c : cases) {
    ResetLoadedData();
    ResetTestRun();
    TestRun.Plan.OptionCount = static_cast<std::uint8_t>(c.Scores.size());
    for (std::size_t i = 0; i < c.Scores.size(); ++i) TestRun.Totals.Scores.Entries[i] = c.Scores[i];
    RankTotals();
    int order[MaxOptions];
    RankScores(c.Scores.data(), static_cast<int>(c.Scores.size()), order);
    for (std::size_t k = 0; k < c.Order.size(); ++k) {
      EXPECT_EQ(TestRun.Ranking.Order.Entries[k], c.Order[k]) << "case starting " << c.Scores[0];
      EXPECT_EQ(TestRun.Ranking.Scores.Entries[k], c.Scores[c.Order[k] - 1]);
      EXPECT_EQ(TestRun.Totals.Scores.Entries[k], c.Scores[k]) << "the totals stay in option order";
      EXPECT_EQ(order[k], c.Order[k]) << "RankScores, case starting " << c.Scores[0];
    }
  }
}

class ExactRankingTest : public CalcTest {};

// Where every exact average is known the sort compares them: the reals
// of both panels would rank A first in the one and B first in the other.
TEST_F(ExactRankingTest, ExactFractionsDecideTheOrderAndTies) {
  struct Case {
    void (*Write)();
    const char* Weights;
    std::vector<int> Order;
    bool RealsTie;  // the reals tie, or else they put B ahead
  };
  const Case cases[] = {{WriteInvertedDeepTree, "DEEP.WGT", {2, 1}, true},
                        {WriteExactTie, "TIE.WGT", {1, 2}, false}};
  for (const Case& c : cases) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    c.Write();
    LoadAndPrepare(c.Weights);
    SumDirectory();
    AverageTotals();
    const double a = TestRun.Totals.Scores[1], b = TestRun.Totals.Scores[2];
    ASSERT_TRUE(c.RealsTie ? a == b : b > a) << c.Weights;  // the trap is there
    RankTotals();
    EXPECT_EQ(TestRun.Ranking.Order[1], c.Order[0]) << c.Weights;
    EXPECT_EQ(TestRun.Ranking.Order[2], c.Order[1]) << c.Weights;
    EXPECT_EQ(TestRun.Ranking.Scores[1], c.Order[0] == 1 ? a : b) << "the reals move with their options";
  }
}

// Out of range (a chain of 30 levels) the reals are ranked, and one option
// out of range makes every option's average unknown.
TEST_F(ExactRankingTest, WithoutEveryExactAverageTheRealsAreRanked) {
  WriteFileBytes("DEEP.WGT", DeepWeightsFileBytes(30, {"A", "B"}));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("", {40, 57}));
  LoadAndPrepare("DEEP.WGT");
  SumDirectory();
  AverageTotals();
  EXPECT_FALSE(ExactAverageOf(1).Known);
  RankTotals();
  EXPECT_EQ(TestRun.Ranking.Order[1], 2);

  ResetSharedState();
  ResetTestRun();
  WriteFileBytes("TIE.WGT", WeightsFileBytes({{"A", "B"}, {{"Only", "", 100, {}, {}}}}));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("", {40, 57}));
  LoadAndPrepare("TIE.WGT");
  SumDirectory();
  AverageTotals();
  ASSERT_TRUE(ExactAverageOf(1).Known);
  TestRun.Totals.Exact[1].Known = false;  // as if B's sum had left 128 bits
  EXPECT_FALSE(ExactAverageOf(1).Known);
  TestRun.Totals.Exact[0].Value = 1000000;  // ignored: A's exact is no longer used
  RankTotals();
  EXPECT_EQ(TestRun.Ranking.Order[1], 2);
}

}  // namespace
