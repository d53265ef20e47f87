#include "engine/sensitivity.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/plain_panel_test.h"
#include "engine/values_check.h"
#include "model/text.h"

namespace {

class SensitivityTest : public CalcTest {};

// The weight of every node with `target` at w and its siblings at
// w_j x (S - w) / (S - w0).
template <typename Number>
struct Rescaled {
  const PlainNode* Target;
  const std::vector<PlainNode>* Siblings;
  Number At, Sum, Own;
  Number operator()(const PlainNode& node) const {
    if (&node == Target) return At;
    for (const PlainNode& sibling : *Siblings) {
      if (&sibling == &node) return Number(node.Weight) * (Sum - At) / (Sum - Own);
    }
    return Number(node.Weight);
  }
};

// The flip found on the lines alone. Scaled by a common denominator D, the
// lines are whole numbers: S x D x score(w) = S x Z + w x K, Z = D x score(0)
// and K = D x (score(S) - score(0)). The points where two lines cross split
// [0, S] into stretches without a crossing; the winner at a point is the
// first option with the highest line there, just past it the steepest of
// those (going down, the least steep), the first among equally steep ones.
struct PlainFlip {
  bool Found = false;
  Fraction Weight;
  int Winner = 0;
  bool AtEnd = false;
  double Next = 0;  // the next point past the flip, or the end
  bool Up = false;  // the flip lies above w0 (or at it, going up)
};

PlainFlip FindFlip(const std::vector<Fraction>& atZero, const std::vector<Fraction>& atSum, Fraction sum,
                   Fraction w0) {
  const int options = static_cast<int>(atZero.size());
  __int128 common = 1;
  for (int i = 0; i < options; ++i) {
    for (const Fraction& f : {atZero[i], atSum[i]}) {
      const Fraction ratio(common, f.Denominator);  // common / den in lowest terms
      common = Fraction::Times(common, ratio.Denominator);
    }
  }
  std::vector<__int128> z, k;
  for (int i = 0; i < options; ++i) {
    z.push_back((atZero[i] * Fraction(common)).Numerator);
    k.push_back(((atSum[i] - atZero[i]) * Fraction(common)).Numerator);
  }
  const __int128 s = sum.Numerator;
  auto value = [&](int i, Fraction w) { return Fraction::Times(w.Denominator, s * z[i]) + Fraction::Times(w.Numerator, k[i]); };
  auto best = [&](Fraction w, int direction) {  // direction 0: at w; 1 just above; -1 just below
    int top = 0;
    for (int i = 1; i < options; ++i) {
      const __int128 a = value(i, w), b = value(top, w);
      if (a > b || (a == b && direction * (k[i] - k[top]) > 0)) top = i;
    }
    return top + 1;
  };
  // w0 is a point too: an option level with the winner there and steeper
  // takes over just past it.
  std::vector<Fraction> points = {Fraction(0), sum, w0};
  for (int a = 0; a < options; ++a) {
    for (int b = a + 1; b < options; ++b) {
      if (k[a] == k[b]) continue;
      const Fraction w(s * (z[b] - z[a]), k[a] - k[b]);
      if (!(w < Fraction(0)) && !(w > sum)) points.push_back(w);
    }
  }
  std::sort(points.begin(), points.end(), [](Fraction a, Fraction b) { return a < b; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  const int winner = best(w0, 0);
  PlainFlip flip;
  Fraction nearest;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const Fraction c = points[p];
    for (const bool up : {false, true}) {
      if (c == w0 ? (up ? p + 1 == points.size() : p == 0) : (w0 < c) != up) continue;
      const bool atEnd = up ? p + 1 == points.size() : p == 0;
      const int there = atEnd ? best(c, 0) : best(c, up ? 1 : -1);
      if (there == winner && best(c, 0) == winner) continue;
      const Fraction distance = up ? c - w0 : w0 - c;
      if (!flip.Found || distance < nearest || (distance == nearest && !up)) {
        flip = {true, c, there, atEnd, atEnd ? c.Real() : points[up ? p + 1 : p - 1].Real(), up};
        nearest = distance;
      }
    }
  }
  return flip;
}

TEST_F(SensitivityTest, LinesAndFlipsAgreeWithExactFractionsAndARescoringJustPastTheFlip) {
  std::mt19937 random(16);
  int entries = 0, flips = 0, atEnds = 0;
  for (int round = 0; round < 60; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    PlainPanel panel = MakePlainPanel(random, 2 + round % 3, 1 + round % 3, 3, round % 4 == 3);
    WritePlainPanel(panel);
    LoadAndPrepare("PANEL.WGT");
    const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{0, 1, 10});
    const std::string where = "round " + std::to_string(round);

    // Every feature of a rescalable group with its weight below the sum.
    std::set<std::string> expected;
    std::vector<std::vector<PlainNode>*> lists = {&panel.Top};
    for (std::size_t k = 0; k < lists.size(); ++k) {
      int sum = 0;
      bool negative = false;
      for (PlainNode& node : *lists[k]) {
        sum += node.Weight;
        negative = negative || node.Weight < 0;
        if (!node.Children.empty()) lists.push_back(&node.Children);
      }
      if (negative || lists[k]->size() < 2 || sum <= 0) continue;
      for (const PlainNode& node : *lists[k]) {
        if (node.Weight < sum) expected.insert(node.Name);
      }
    }
    std::set<std::string> listed;
    for (const WeightSensitivity& s : e.Sensitivity) listed.insert(FeaturePathOf(e, s.Feature).back());
    EXPECT_EQ(listed, expected) << where;

    for (std::size_t k = 0; k < e.Sensitivity.size(); ++k) {
      const WeightSensitivity& s = e.Sensitivity[k];
      const FeaturePath path = FeaturePathOf(e, s.Feature);
      PlainNode* node = nullptr;
      std::vector<PlainNode>* siblings = nullptr;
      ASSERT_TRUE(FindPlainNode(panel.Top, path.back(), node, siblings));
      const std::string feature = where + " " + PathText(path);
      int sum = 0;
      for (const PlainNode& sibling : *siblings) sum += sibling.Weight;
      EXPECT_EQ(s.Sum, sum) << feature;
      EXPECT_EQ(s.Weight, node->Weight) << feature;
      const Fraction S(sum), w0(node->Weight);
      const std::vector<Fraction> atZero = PlainScores<Fraction>(panel, Rescaled<Fraction>{node, siblings, 0, S, w0});
      const std::vector<Fraction> atSum = PlainScores<Fraction>(panel, Rescaled<Fraction>{node, siblings, S, S, w0});
      for (int i = 0; i < panel.Options; ++i) {
        const double size = 1 + std::fabs(atZero[i].Real()) + std::fabs(atSum[i].Real());
        EXPECT_NEAR(SensitivityScore(e, k, i + 1, 0), atZero[i].Real(), 1e-12 * size) << feature;
        EXPECT_NEAR(SensitivityScore(e, k, i + 1, sum), atSum[i].Real(), 1e-12 * size) << feature;
        // The ends the page draws (the top level here) are the exact fractions.
        for (const bool end : {false, true}) {
          const Figure figure = SensitivityEnd(e, k, i + 1, end);
          const Fraction& want = end ? atSum[i] : atZero[i];
          if (path.size() > 1) {
            EXPECT_FALSE(figure.Exact.Known) << feature;
            continue;
          }
          ASSERT_TRUE(figure.Exact.Known) << feature;
          EXPECT_TRUE(Fraction(figure.Exact.Numerator, figure.Exact.Denominator) == want)
              << feature << (end ? " at the sum" : " at 0");
        }
      }
      ++entries;
      const PlainFlip flip = FindFlip(atZero, atSum, S, w0);
      ASSERT_EQ(s.Flips, flip.Found) << feature;
      if (std::find(e.NearestFlips.begin(), e.NearestFlips.end(), k) == e.NearestFlips.end()) {
        EXPECT_FALSE(s.Flips) << feature;
      }
      if (!flip.Found) continue;
      ++flips;
      const ExactScore fraction = FlipFractionOf(e, s);
      ASSERT_TRUE(fraction.Known) << feature;
      EXPECT_TRUE(fraction.Numerator == flip.Weight.Numerator && fraction.Denominator == flip.Weight.Denominator)
          << feature << ": " << DecimalText(fraction.Numerator) << "/" << DecimalText(fraction.Denominator)
          << " against " << DecimalText(flip.Weight.Numerator) << "/" << DecimalText(flip.Weight.Denominator);
      EXPECT_DOUBLE_EQ(s.FlipWeight, flip.Weight.Real()) << feature;
      EXPECT_EQ(s.FlipWinner, flip.Winner) << feature;
      EXPECT_EQ(s.FlipAbove, flip.Up) << feature;
      // Rescored in doubles with the weight a little past the flip, and a
      // little short of it, where the panel's winner still holds.
      const double shortOf = flip.Weight.Real() + (w0.Real() - flip.Weight.Real()) * 1e-6;
      const std::vector<double> before =
          PlainScores<double>(panel, Rescaled<double>{node, siblings, shortOf, 1.0 * sum, w0.Real()});
      const double past = flip.Weight.Real() + (flip.Next - flip.Weight.Real()) * 1e-6;
      const std::vector<double> after =
          PlainScores<double>(panel, Rescaled<double>{node, siblings, past, 1.0 * sum, w0.Real()});
      if (!flip.AtEnd) {
        EXPECT_EQ(PlainWinner(after), s.FlipWinner) << feature;
      } else {
        ++atEnds;
      }
      if (!(flip.Weight == w0)) {
        EXPECT_NE(PlainWinner(before), s.FlipWinner) << feature;
      }
    }
    // Nearest first, by the distance from the feature's own weight.
    for (std::size_t k = 1; k < e.NearestFlips.size(); ++k) {
      const WeightSensitivity& a = e.Sensitivity[e.NearestFlips[k - 1]];
      const WeightSensitivity& b = e.Sensitivity[e.NearestFlips[k]];
      EXPECT_LE(std::fabs(a.FlipWeight - a.Weight), std::fabs(b.FlipWeight - b.Weight) + 1e-12) << where;
    }
  }
  // The panels are varied enough that flips, and flips at an end of the
  // range, occur.
  EXPECT_GT(entries, 200);
  EXPECT_GT(flips, 40);
  EXPECT_GT(atEnds, 0);
}

// Three options meet at one weight: past it the steepest line wins, not
// the first option. X at w gives A 60 - w/5, B 40 + w/5, C 20 + 3w/5, all 50
// at w = 50; and Y, its sibling, meets them at 100 - 50.
TEST_F(SensitivityTest, PastAPointWhereSeveralDrawLevelTheSteepestWins) {
  PlainPanel panel;
  panel.Options = 3;
  panel.Top = {{"X", 30, {}}, {"Y", 70, {}}};
  panel.Files = {{40, 60, 80, 60, 40, 20}};
  WritePlainPanel(panel);
  LoadAndPrepare("PANEL.WGT");
  const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{0, 1, 10});
  ASSERT_EQ(e.Ranking[0].Option, 1);
  ASSERT_EQ(e.Sensitivity.size(), 2u);
  for (const WeightSensitivity& s : e.Sensitivity) {
    const Text name = e.Features[static_cast<std::size_t>(s.Feature)].Name;
    ASSERT_TRUE(s.Flips) << name;
    const ExactScore fraction = FlipFractionOf(e, s);
    EXPECT_TRUE(fraction.Known && fraction.Numerator == 50 && fraction.Denominator == 1) << name;
    EXPECT_EQ(s.FlipWinner, 3) << name;
  }
  EXPECT_EQ(e.NearestFlips, (std::vector<std::size_t>{0, 1}));  // 20 away each: in pre-order
}

// A chain deeper than 128-bit whole numbers can follow still gets its lines
// and flips, in doubles: 25 levels of weight 100 above two leaves.
TEST_F(SensitivityTest, TreesTooDeepForWholeNumbersAreComputedInDoubles) {
  PlainPanel panel;
  panel.Options = 2;
  std::vector<PlainNode>* list = &panel.Top;
  for (int level = 0; level < 25; ++level) {
    list->push_back({"L" + std::to_string(level + 1), 100, {}});
    list = &list->back().Children;
  }
  list->push_back({"Near", 60, {}});
  list->push_back({"Far", 40, {}});
  // A leads on Near (70 against 50), B on Far (20 against 80).
  panel.Files = {{70, 50, 20, 80}};
  WritePlainPanel(panel);
  LoadAndPrepare("PANEL.WGT");
  const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{0, 1, 10});
  ASSERT_EQ(e.Sensitivity.size(), 2u);
  // B wins now, 62 against 50; with Near at w, 70w + 20(100 - w) equals
  // 50w + 80(100 - w) at w = 75, and with Far at w at w = 25.
  const WeightSensitivity& nearLeaf = e.Sensitivity[0];
  EXPECT_EQ(FeaturePathOf(e, nearLeaf.Feature),
            (FeaturePath{"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11", "L12", "L13", "L14",
                         "L15", "L16", "L17", "L18", "L19", "L20", "L21", "L22", "L23", "L24", "L25", "Near"}));
  ASSERT_TRUE(nearLeaf.Flips);
  EXPECT_FALSE(FlipFractionOf(e, nearLeaf).Known);
  EXPECT_NEAR(nearLeaf.FlipWeight, 75, 1e-9);
  EXPECT_EQ(nearLeaf.FlipWinner, 1);
  EXPECT_NEAR(SensitivityScore(e, 0, 1, 0), 20, 1e-9);
  EXPECT_NEAR(SensitivityScore(e, 0, 2, 100), 50, 1e-9);
  EXPECT_NEAR(e.Sensitivity[1].FlipWeight, 25, 1e-9);
}

}  // namespace
