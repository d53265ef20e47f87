#include "engine/ranking.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/calculator_state.h"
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
    ResetCalculatorState();
    Loaded.OptionCount = static_cast<std::uint8_t>(c.Scores.size());
    for (std::size_t i = 0; i < c.Scores.size(); ++i) Calc.ScoreTotals.Entries[i] = c.Scores[i];
    RankOptions();
    int order[MaxOptions];
    RankScores(c.Scores.data(), static_cast<int>(c.Scores.size()), order);
    for (std::size_t k = 0; k < c.Order.size(); ++k) {
      EXPECT_EQ(Calc.RankOrder.Entries[k], c.Order[k]) << "case starting " << c.Scores[0];
      EXPECT_EQ(Calc.ScoreTotals.Entries[k], c.Scores[c.Order[k] - 1]);
      EXPECT_EQ(order[k], c.Order[k]) << "RankScores, case starting " << c.Scores[0];
    }
  }
}

}  // namespace
