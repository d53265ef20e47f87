/*
 * Checks the agenda of disagreement against a second, deliberately simple calculation in
 * fractions. Random panels are written as files, loaded and explained by the engine, while
 * PlainAgenda works out the same cells straight from the panel in memory. Both results must then
 * match cell by cell and in order. A table of small cases worked by hand holds the engine's
 * outlier rule and the plain one to the same answers.
 */
#include "engine/disagreement.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/plain_panel_test.h"

namespace {

class DisagreementTest : public CalcTest {};

// One cell of the agenda worked out plainly from the panel.
struct PlainCell {
  std::string Leaf;
  int LeafIndex = 0, Option = 0;
  std::vector<std::int16_t> Values;
  // The variance is kept instead of the deviation because its root is in general not a fraction.
  Fraction Variance, AtStake;
  int Outlier = -1;
};

// The leaves in pre-order with the product of |weight| / 100 down to each.
void PlainLeaves(const std::vector<PlainNode>& list, Fraction above,
                 std::vector<std::pair<std::string, Fraction>>& leaves) {
  // The caller starts with 1 and each level multiplies its own share in: 60 over 70 gives 60/100 x
  // 70/100 = 42/100. The position of a leaf in the result is also its position in a file's values,
  // which PlainAgenda relies on.
  for (const PlainNode& node : list) {
    const Fraction product = above * Fraction(node.Weight < 0 ? -node.Weight : node.Weight, 100);
    if (node.Children.empty()) {
      leaves.push_back({node.Name, product});
    } else {
      PlainLeaves(node.Children, product, leaves);
    }
  }
}

// Divides for real where the engine keeps medians doubled, so a slip in the doubling would show up
// as a difference. Needs at least one value.
Fraction Median(std::vector<Fraction> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / Fraction(2);
}

// The file whose distance from the median is the largest, alone, and more
// than three times the median of the distances.
int PlainOutlier(const std::vector<std::int16_t>& values) {
  if (values.size() < 3) return -1;
  std::vector<Fraction> plain(values.begin(), values.end());
  const Fraction median = Median(plain);
  std::vector<Fraction> distance;
  for (const Fraction& v : plain) distance.push_back(v > median ? v - median : median - v);
  const Fraction spread = Median(distance);
  // Counts the other files exactly as far away as the current furthest. A larger distance starts
  // the count again: for 10, 10, 40 it goes to 1 and back to 0, so file 2 stands alone.
  int furthest = 0, ties = 0;
  for (std::size_t k = 1; k < distance.size(); ++k) {
    if (distance[k] > distance[furthest]) furthest = static_cast<int>(k), ties = 0;
    else if (distance[k] == distance[furthest]) ++ties;
  }
  if (ties > 0 || !(distance[furthest] > Fraction(3) * spread)) return -1;
  return furthest;
}

// Returns the expected cells, largest stake first, and appends to `unrated` the names of leaves
// where every value is 0. Every cell is computed in full before the list is sorted and cut.
std::vector<PlainCell> PlainAgenda(const PlainPanel& panel, std::vector<std::string>& unrated) {
  std::vector<std::pair<std::string, Fraction>> leaves;
  PlainLeaves(panel.Top, Fraction(1), leaves);
  std::vector<PlainCell> cells;
  for (std::size_t leaf = 0; leaf < leaves.size(); ++leaf) {
    bool rated = false;
    for (int o = 0; o < panel.Options; ++o) {
      PlainCell cell;
      cell.Leaf = leaves[leaf].first;
      cell.LeafIndex = static_cast<int>(leaf);
      cell.Option = o + 1;
      Fraction sum, squares;
      for (const std::vector<std::int16_t>& file : panel.Files) {
        const std::int16_t v = file[leaf * static_cast<std::size_t>(panel.Options) + static_cast<std::size_t>(o)];
        cell.Values.push_back(v);
        rated = rated || v != 0;
        sum = sum + Fraction(v);
        squares = squares + Fraction(v) * Fraction(v);
      }
      const Fraction n(static_cast<int>(panel.Files.size()));
      // The mean of the squares less the square of the mean, a different route from the engine's
      // single fraction over n x n.
      cell.Variance = squares / n - (sum / n) * (sum / n);
      const auto [low, high] = std::minmax_element(cell.Values.begin(), cell.Values.end());
      cell.AtStake = leaves[leaf].second * Fraction(*high - *low);
      cell.Outlier = PlainOutlier(cell.Values);
      // Drops cells where the files agree or a weight above is 0, as the engine does.
      if (cell.AtStake > Fraction(0)) cells.push_back(cell);
    }
    if (!rated) unrated.push_back(leaves[leaf].first);
  }
  std::stable_sort(cells.begin(), cells.end(), [](const PlainCell& a, const PlainCell& b) {
    return a.AtStake > b.AtStake;  // stable: leaf, then option, among equals
  });
  // Cutting has to follow the sort, or large stakes in late leaves would be lost.
  if (cells.size() > DisagreementShown) cells.resize(DisagreementShown);
  return cells;
}

Fraction Of(const ExactScore& exact) { return Fraction(exact.Numerator, exact.Denominator); }

TEST_F(DisagreementTest, TheAgendaIsTheBruteForceOneExactly) {
  // A fixed seed gives the same panels on each run, so a failing round can be repeated.
  std::mt19937 random(22);
  int outliers = 0, shown = 0, unratedSeen = 0;
  for (int round = 0; round < 80; ++round) {
    // ExplainDirectory takes in all values files of the current directory, so each round needs one
    // of its own, without the files of the round before.
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    PlainPanel panel = MakePlainPanel(random, 2 + round % 4, 1 + round % 6, 3, round % 3 == 2);
    // Now and then a leaf nobody rated and a value far from the others.
    if (round % 5 == 0) {
      // The first values of a file belong to its first leaf, one per option; zeroing them in all
      // files makes that leaf unrated.
      for (std::vector<std::int16_t>& file : panel.Files) {
        for (int o = 0; o < panel.Options; ++o) file[static_cast<std::size_t>(o)] = 0;
      }
    }
    if (round % 4 == 1) panel.Files.back().back() = 100;
    WritePlainPanel(panel);
    LoadAndPrepare("PANEL.WGT");
    const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{0, 1, 10});
    const std::string where = "round " + std::to_string(round);
    std::vector<std::string> unrated;
    const std::vector<PlainCell> expected = PlainAgenda(panel, unrated);
    // Has to stop the test, because the loop below indexes the engine's cells by the expected
    // count.
    ASSERT_EQ(e.Disagreement.size(), expected.size()) << where;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const DisagreementCell& cell = e.Disagreement[k];
      const PlainCell& plain = expected[k];
      const std::string at = where + ", cell " + std::to_string(k);
      EXPECT_EQ(FeaturePathOf(e, cell.Feature).Names().back(), plain.Leaf) << at;
      EXPECT_EQ(cell.Option, plain.Option) << at;
      EXPECT_EQ(cell.Values, plain.Values) << at;
      // PlainCell keeps no lowest and highest, so their difference is compared with that of the
      // values.
      EXPECT_EQ(cell.Highest - cell.Lowest,
                *std::max_element(plain.Values.begin(), plain.Values.end()) -
                    *std::min_element(plain.Values.begin(), plain.Values.end()))
          << at;
      ASSERT_TRUE(cell.AtStake.Exact.Known) << at;
      // Fractions must be equal, while the real beside them may differ by rounding.
      EXPECT_TRUE(Of(cell.AtStake.Exact) == plain.AtStake) << at;
      EXPECT_NEAR(cell.AtStake.Real, plain.AtStake.Real(), 1e-9) << at;
      ASSERT_TRUE(cell.StandardDeviation.Exact.Known) << at;
      // For a deviation the exact part is the variance under the root, so it is compared with
      // Variance directly.
      EXPECT_TRUE(Of(cell.StandardDeviation.Exact) == plain.Variance) << at;
      EXPECT_EQ(cell.Outlier, plain.Outlier) << at;
      outliers += cell.Outlier >= 0;
      ++shown;
    }
    std::vector<std::string> names;
    for (std::int32_t f : e.Unrated) names.push_back(FeaturePathOf(e, f).Names().back());
    // The order counts as well: both sides list the leaves as the tree has them.
    EXPECT_EQ(names, unrated) << where;
    unratedSeen += !unrated.empty();
  }
  // The rounds reach every branch.
  EXPECT_GT(outliers, 10);
  EXPECT_GT(shown, 300);
  EXPECT_GT(unratedSeen, 10);
}

// With {0, 0, 100, 100} the median is 50 and all four distances are 50, so the tie rules an
// outlier out. With {50, 50, 90} the median distance is 0, and 40 is enough.
TEST(DisagreementRuleTest, TheOutlierStandsAloneAndFarOut) {
  struct Case {
    std::vector<std::int16_t> Values;
    int Outlier;
  };
  const std::vector<Case> cases = {
      {{20, 90, 85}, 0},           // median 85, distances 65, 5, 0: 65 > 3 x 5
      {{50, 50, 90}, 2},           // all the others agree
      {{10, 50, 90}, -1},          // evenly spread
      {{0, 100}, -1},              // two files: nobody is furthest from "the others"
      {{0, 0, 100, 100}, -1},      // two sides
      {{30, 40, 50, 60, 100}, 4},  // median 50, distances 20 10 0 10 50, 50 > 30
      {{30, 40, 50, 60, 80}, -1},  // 30 is not more than 3 x 10
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutlierOf(c.Values), c.Outlier) << ::testing::PrintToString(c.Values);
    // The plain rule is held to the same answers, since the random rounds use it as their measure.
    EXPECT_EQ(PlainOutlier(c.Values), c.Outlier) << ::testing::PrintToString(c.Values);
  }
}

}  // namespace
