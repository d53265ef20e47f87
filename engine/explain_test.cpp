#include "engine/explain.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "engine/ranking.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "engine/values_check.h"
#include "platform/worker_thread.h"
#include "testing/portable_random.h"

namespace {

// A panel made in code: a weights file and the values of each file.
struct RandomPanel {
  WeightsFixture Weights;
  std::vector<std::vector<std::int16_t>> Files;
};

struct PanelShape {
  int Options;
  int Files;
  int Features;  // at most
  int Depth;     // at most
  bool Coarse;   // values and weights in steps of 10 and 50, so that ties are common
  bool Outside = false;  // one value in eight outside 0 to 100, as a values file may hold
};

std::int16_t RandomPercent(std::mt19937& random, bool coarse) {
  if (coarse) return static_cast<std::int16_t>(DrawBetween<int>(random, 0, 2) * 50);
  return static_cast<std::int16_t>(DrawBetween<int>(random, 0, 100));
}

void AddFeatures(std::vector<WeightsFixtureNode>& list, std::mt19937& random, int depth,
                 const PanelShape& shape, int& made) {
  const int count = DrawBetween<int>(random, 1, 3);
  for (int k = 0; k < count && made < shape.Features; ++k) {
    WeightsFixtureNode node;
    node.Name = "F" + std::to_string(++made);
    node.Weight = shape.Coarse
                      ? static_cast<std::int16_t>(DrawBetween<int>(random, 0, 10) * 10)
                      : RandomPercent(random, false);
    if (depth < shape.Depth && DrawBetween<int>(random, 0, 2) == 0) {
      AddFeatures(node.Children, random, depth + 1, shape, made);
    }
    list.push_back(std::move(node));
  }
}

int LeafCount(const std::vector<WeightsFixtureNode>& list) {
  int count = 0;
  for (const WeightsFixtureNode& node : list) {
    count += node.Children.empty() ? 1 : LeafCount(node.Children);
  }
  return count;
}

RandomPanel MakeRandomPanel(std::mt19937& random, const PanelShape& shape) {
  RandomPanel panel;
  for (int i = 0; i < shape.Options; ++i) panel.Weights.Options.push_back(std::string(1, 'A' + i));
  int made = 0;
  while (panel.Weights.Features.empty() || made < 2) {
    AddFeatures(panel.Weights.Features, random, 1, shape, made);
  }
  const int cells = LeafCount(panel.Weights.Features) * shape.Options;
  for (int f = 0; f < shape.Files; ++f) {
    std::vector<std::int16_t> values;
    for (int c = 0; c < cells; ++c) {
      const bool outside = shape.Outside && DrawBetween<int>(random, 0, 7) == 0;
      values.push_back(outside ? static_cast<std::int16_t>(DrawBetween<int>(random, -150, 250))
                               : RandomPercent(random, shape.Coarse));
    }
    panel.Files.push_back(values);
  }
  return panel;
}

std::string FileName(std::size_t f) { return "V" + std::to_string(f + 1) + ".VAL"; }

void WritePanel(const RandomPanel& panel) {
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(panel.Weights));
  for (std::size_t f = 0; f < panel.Files.size(); ++f) {
    WriteFileBytes(FileName(f), ValuesFileBytes("Owner " + std::to_string(f + 1), panel.Files[f]));
  }
}

Explanation ExplainCurrentDirectory(int depth) {
  LoadAndPrepare("PANEL.WGT");
  return ExplainDirectory(depth);
}

// The engine's winner for these values with the loaded tree as it stands now:
// each file scored by the plan, the scores and exact scores summed in file
// order, averaged and ranked.
int EngineWinnerOf(const std::vector<std::vector<std::int16_t>>& files) {
  const ScoringPlan plan = MakeScoringPlan(Loaded.TreeRoot, Loaded.OptionCount);
  ScoringScratch scratch;
  TestRun.Plan = plan;
  TestRun.Totals = PanelTotals{};
  for (const std::vector<std::int16_t>& values : files) {
    const ScoreArray scores = ScoreChain(plan, values.data(), scratch);
    for (int i = 1; i <= Loaded.OptionCount; ++i) {
      TestRun.Totals.Scores[i] = scores[i] + TestRun.Totals.Scores[i];
      TestRun.Totals.Exact[i - 1] = TestRun.Totals.Exact[i - 1] + scratch.Exact[i - 1];
    }
  }
  TestRun.Totals.ValuesFileCount = static_cast<std::int32_t>(files.size());
  AverageTotals();
  RankTotals();
  return TestRun.Ranking.Order[1];
}

std::vector<FeatureNode*> Preorder() {
  std::vector<FeatureNode*> nodes;
  for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
    nodes.push_back(node);
  }
  return nodes;
}

class ExplainTest : public CalcTest {};

TEST_F(ExplainTest, TheWinnerIsTheOptionRankOptionsPutsFirst) {
  const std::vector<std::vector<double>> cases = {
      {2, 2, 3}, {5, 5}, {3, 1, 3}, {1, 2, 2}, {0}, {-1, -1, -2}, {7, 9, 9, 8}, {0.1, 0.3, 0.2}};
  for (const std::vector<double>& scores : cases) {
    ResetTestRun();
    TestRun.Plan.OptionCount = static_cast<std::uint8_t>(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) TestRun.Totals.Scores.Entries[i] = scores[i];
    RankTotals();
    EXPECT_EQ(RankWinner(scores.data(), static_cast<int>(scores.size())), TestRun.Ranking.Order[1])
        << testing::PrintToString(scores);
  }
  EXPECT_EQ(RankWinner(nullptr, 0), 0);
}

// With one file the top-level contributions are the walk's own scores
// themselves, so summed from the back as the walk sums them they give the
// file's score bit for bit; every file score matches the plain walk's.
TEST_F(ExplainTest, OwnScoresAreTheDoublesTheScoringSums) {
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const RandomPanel panel = MakeRandomPanel(random, {3, 1, 40, 4, false});
    WritePanel(panel);
    const Explanation e = ExplainCurrentDirectory(1);
    ASSERT_EQ(e.Files.size(), 1u);
    ScoringScratch scratch;
    const ScoreArray plain = ScoreChain(TestRun.Plan, panel.Files[0].data(), scratch);
    for (int i = 0; i < 3; ++i) {
      double sum = -0.0;
      for (std::size_t c = e.Contributions.size(); c-- > 0;) sum = e.Contributions[c].Scores[i].Real + sum;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(sum), std::bit_cast<std::uint64_t>(plain.Entries[i]))
          << "round " << round << " option " << i + 1;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(e.Files[0].Scores[i].Real),
                std::bit_cast<std::uint64_t>(plain.Entries[i]));
    }
  }
}

// At every level the children's contributions add up to their parent's, and
// the top level to the averaged score. Each compared figure is a sum of at
// most F terms no larger than the largest contribution B, each term carrying
// at most 2D + F + 4 roundings of 2^-53 (the walk's sums and weights, the
// average, the weights above): F x (2D + F + 4) x 2^-53 x B bounds the gap.
TEST_F(ExplainTest, ContributionsAddUpAtEveryLevel) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const PanelShape shape{1 + round % 4, 1 + round % 5, 30, 5, false};
    const RandomPanel panel = MakeRandomPanel(random, shape);
    WritePanel(panel);
    const Explanation e = ExplainCurrentDirectory(shape.Depth);
    const int features = static_cast<int>(e.Contributions.size());
    ASSERT_EQ(features, static_cast<int>(Preorder().size()));
    double largest = 1;
    for (const Contribution& c : e.Contributions) {
      for (const Figure& score : c.Scores) largest = std::max(largest, std::fabs(score.Real));
    }
    const double tolerance = features * (2.0 * shape.Depth + features + 4) * std::ldexp(1.0, -53) *
                             largest;
    std::map<FeaturePath, std::vector<double>> childSums;
    std::vector<double> top(static_cast<std::size_t>(shape.Options), 0.0);
    for (const Contribution& c : e.Contributions) {
      const std::vector<Text> names = c.Path.Names();
      const FeaturePath parent(std::vector<Text>(names.begin(), names.end() - 1));
      std::vector<double>& sum = parent.empty() ? top : childSums[parent];
      sum.resize(static_cast<std::size_t>(shape.Options), 0.0);
      for (int i = 0; i < shape.Options; ++i) sum[i] += c.Scores[i].Real;
    }
    for (const Contribution& c : e.Contributions) {
      auto children = childSums.find(c.Path);
      if (children == childSums.end()) continue;
      for (int i = 0; i < shape.Options; ++i) {
        EXPECT_NEAR(children->second[i], c.Scores[i].Real, tolerance) << "round " << round;
      }
    }
    for (const RankingEntry& entry : e.Ranking) {
      EXPECT_NEAR(top[entry.Option - 1], entry.Score.Real, tolerance) << "round " << round;
    }
  }
}

// The nearest whole weight from 0 to 100 that changes the winner, found by
// scoring every weight of every feature.
struct BruteWeight {
  std::int16_t Weight = 0;
  int Winner = 0;
};

std::map<FeaturePath, BruteWeight> BruteWeightChanges(const RandomPanel& panel, int winner) {
  std::map<FeaturePath, BruteWeight> changes;
  for (FeatureNode* node : Preorder()) {
    const std::int16_t weight = node->Weight;
    int bestDistance = 1000;
    for (int candidate = 0; candidate <= 100; ++candidate) {
      if (candidate == weight) continue;
      node->Weight = static_cast<std::int16_t>(candidate);
      const int now = EngineWinnerOf(panel.Files);
      const int distance = std::abs(candidate - weight);
      if (now != winner && distance < bestDistance) {
        bestDistance = distance;
        changes[FeaturePath(PathOf(node))] = {static_cast<std::int16_t>(candidate), now};
      }
    }
    node->Weight = weight;
  }
  return changes;
}

// For every leaf and option, the smallest change of one value in any file
// to one from 0 to 100 that changes the winner, and the first file that
// needs no more; in order of size, then leaf, then option.
struct BruteValue {
  int Size;
  int Leaf;
  int Option;
  int File;
};

std::vector<BruteValue> BruteValueChanges(RandomPanel& panel, int winner,
                                          std::map<std::tuple<int, int, int>, int>& winners) {
  const int options = static_cast<int>(panel.Weights.Options.size());
  const int cells = static_cast<int>(panel.Files[0].size());
  std::vector<BruteValue> best;
  for (int cell = 0; cell < cells; ++cell) {
    int smallest = 1000, first = -1;
    for (std::size_t f = 0; f < panel.Files.size(); ++f) {
      std::int16_t& value = panel.Files[f][static_cast<std::size_t>(cell)];
      const std::int16_t old = value;
      for (int candidate = 0; candidate <= 100; ++candidate) {
        value = static_cast<std::int16_t>(candidate);
        const int now = candidate == old ? winner : EngineWinnerOf(panel.Files);
        winners[{static_cast<int>(f), cell, candidate}] = now;
        if (now != winner && std::abs(candidate - old) < smallest) {
          smallest = std::abs(candidate - old);
          first = static_cast<int>(f);
        }
      }
      value = old;
    }
    if (smallest < 1000) best.push_back({smallest, cell / options, cell % options + 1, first});
  }
  std::stable_sort(best.begin(), best.end(),
                   [](const BruteValue& a, const BruteValue& b) { return a.Size < b.Size; });
  if (best.size() > 5) best.resize(5);
  return best;
}

struct ChangeCounts {
  int WeightAnswers = 0, ValueAnswers = 0, OutsideChanges = 0;
};

// The explanation's weight and value changes against every weight and
// every value from 0 to 100 scored by the engine.
void ExpectChangesAsRescored(RandomPanel& panel, const Explanation& e, const std::string& where,
                             ChangeCounts& counts) {
  const int winner = e.Ranking[0].Option;
  ASSERT_EQ(EngineWinnerOf(panel.Files), winner);
  const std::map<FeaturePath, BruteWeight> weights = BruteWeightChanges(panel, winner);
  ASSERT_EQ(e.WeightChanges.size(), weights.size()) << where;
  for (std::size_t k = 0; k < e.WeightChanges.size(); ++k) {
    const WeightChange& change = e.WeightChanges[k];
    const FeaturePath path = FeaturePathOf(e, change.Feature);
    const auto brute = weights.find(path);
    ASSERT_NE(brute, weights.end()) << where << " " << PathText(path);
    EXPECT_EQ(change.NewWeight, brute->second.Weight) << where << " " << PathText(path);
    EXPECT_EQ(change.Winner, brute->second.Winner) << where << " " << PathText(path);
    if (k > 0) {
      EXPECT_LE(std::abs(e.WeightChanges[k - 1].NewWeight - e.WeightChanges[k - 1].Weight),
                std::abs(change.NewWeight - change.Weight));
    }
  }
  counts.WeightAnswers += static_cast<int>(weights.size());

  std::map<std::vector<Text>, int> leafIndex;
  for (const FeatureNode* leaf : LeavesInFileOrder(Loaded.TreeRoot)) {
    leafIndex.emplace(PathOf(leaf), static_cast<int>(leafIndex.size()));
  }
  std::map<std::tuple<int, int, int>, int> winners;
  const std::vector<BruteValue> values = BruteValueChanges(panel, winner, winners);
  ASSERT_EQ(e.ValueChanges.size(), values.size()) << where;
  const int options = static_cast<int>(panel.Weights.Options.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const ValueChange& change = e.ValueChanges[k];
    const int leaf = leafIndex.at(FeaturePathOf(e, change.Feature).Names());
    EXPECT_EQ(leaf, values[k].Leaf) << where;
    EXPECT_EQ(change.Option, values[k].Option) << where;
    EXPECT_EQ(std::abs(change.NewValue - change.Value), values[k].Size) << where;
    const int file = std::stoi(change.File.substr(1)) - 1;
    EXPECT_EQ(file, values[k].File) << where;
    const int cell = leaf * options + change.Option - 1;
    EXPECT_EQ(panel.Files[static_cast<std::size_t>(file)][static_cast<std::size_t>(cell)], change.Value);
    EXPECT_EQ(winners.at({file, cell, change.NewValue}), change.Winner) << where;
    EXPECT_NE(change.Winner, winner);
    counts.OutsideChanges += change.Value < 0 || change.Value > 100;
    const int closer = change.NewValue + (change.NewValue > change.Value ? -1 : 1);
    if (closer >= 0 && closer <= 100 && closer != change.Value) {
      EXPECT_EQ(winners.at({file, cell, closer}), winner) << where;
    }
  }
  counts.ValueAnswers += static_cast<int>(values.size());
}

// Panels whose ranking is exact: the whole-number lines decide.
TEST_F(ExplainTest, WeightAndValueChangesAgreeWithRescoringEveryCase) {
  std::mt19937 random(2027);
  ChangeCounts counts;
  for (int round = 0; round < 36; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const PanelShape shape{2 + round % 2, 1 + round % 3, 6, 3, round % 3 == 2, round % 4 == 1};
    RandomPanel panel = MakeRandomPanel(random, shape);
    WritePanel(panel);
    const Explanation e = ExplainCurrentDirectory(1);
    ExpectChangesAsRescored(panel, e, "round " + std::to_string(round), counts);
  }
  // The panels are varied enough that both kinds of answer occur often, and
  // values stored outside 0 to 100 are changed to ones inside.
  EXPECT_GT(counts.OutsideChanges, 0);
  EXPECT_GT(counts.WeightAnswers, 20);
  EXPECT_GT(counts.ValueAnswers, 20);
}

// A comb 21 levels deep is beyond the exact fractions: the ranking and its
// changes are the reals', found from lines in reals, and where a line lies
// within its rounding of a tie the engine scores the change. With weights
// of 100 and values in steps of 50 the reals are exact and ties are common.
TEST_F(ExplainTest, WeightAndValueChangesBeyondTheExactRangeAgreeWithRescoring) {
  std::mt19937 random(31);
  ChangeCounts counts;
  std::int64_t rescorings = 0;
  for (int round = 0; round < 10; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const bool coarse = round % 2 == 0;
    RandomPanel panel;
    panel.Weights.Options = {"A", "B", "C"};
    std::vector<WeightsFixtureNode>* list = &panel.Weights.Features;
    for (int level = 1; level <= 20; ++level) {
      auto weight = [&] {
        return static_cast<std::int16_t>(coarse ? 100 : DrawBetween<int>(random, 40, 100));
      };
      list->push_back({"Leaf" + std::to_string(level), "", weight(), {}, {}});
      list->push_back({"Level" + std::to_string(level), "", weight(), {}, {}});
      list = &list->back().Children;
    }
    list->push_back({"Bottom", "", 100, {}, {}});
    const int cells = 21 * 3;
    for (int f = 0; f < 2; ++f) {
      std::vector<std::int16_t> values;
      for (int c = 0; c < cells; ++c) {
        values.push_back(coarse ? static_cast<std::int16_t>(50 * DrawBetween<int>(random, 0, 2))
                                : RandomPercent(random, false));
      }
      if (round % 4 == 1) values[static_cast<std::size_t>(cells - 2)] = 180;  // Bottom's B
      panel.Files.push_back(values);
    }
    WritePanel(panel);
    LoadAndPrepare("PANEL.WGT");
    ExplainStatistics statistics;
    const Explanation e = ExplainDirectory(1, &statistics);
    ASSERT_FALSE(e.Ranking[0].Score.Exact.Known);
    rescorings += statistics.WeightRescorings + statistics.ValueRescorings;
    ExpectChangesAsRescored(panel, e, "round " + std::to_string(round), counts);
  }
  EXPECT_GT(counts.WeightAnswers, 10);
  EXPECT_GT(counts.ValueAnswers, 10);
  EXPECT_GT(rescorings, 0);  // some lines lay within their rounding of a tie
}

// A chain 100,000 levels deep, where the winner changes when any one of
// its weights goes to 0, and an exact tie over 10,000 leaves, where a step
// of 1 down in the weight of any leaf that favours the winner, and in any
// value, changes the winner: each section is linear in the tree, so both
// finish well within the bound (the speed itself is measured by make bench).
TEST_F(ExplainTest, ADeepChainAndAWideExactTieFinish) {
  const auto start = std::chrono::steady_clock::now();
  WriteFileBytes("CHAIN.WGT", DeepWeightsFileBytes(100000, {"A", "B"}));
  for (int f = 0; f < 3; ++f) {
    WriteFileBytes("C" + std::to_string(f) + ".VAL",
                   ValuesFileBytes("C", {static_cast<std::int16_t>(60 + f), static_cast<std::int16_t>(70 - f)}));
  }
  LoadAndPrepare("CHAIN.WGT");
  ExplainStatistics chainCounts;
  const Explanation chain = ExplainDirectory(1, &chainCounts);
  EXPECT_EQ(chainCounts.WeightRescorings, 0);  // weight 0 of a chain scores every option 0
  EXPECT_EQ(chain.Ranking[0].Option, 2);
  ASSERT_EQ(chain.WeightChanges.size(), 100000u);
  EXPECT_EQ(chain.Features[static_cast<std::size_t>(chain.WeightChanges.back().Feature)].Depth, 100000);
  EXPECT_EQ(chain.WeightChanges.back().NewWeight, 0);
  EXPECT_EQ(chain.WeightChanges.back().Winner, 1);  // all 0: the first option wins the tie
  // A 61 and B 69 on average: A's 60 raised by 24 ties them, and a tie
  // goes to A; so does B's 70 lowered by 24.
  ASSERT_EQ(chain.ValueChanges.size(), 2u);
  EXPECT_EQ(chain.Features[static_cast<std::size_t>(chain.ValueChanges[0].Feature)].Depth, 100000);
  EXPECT_EQ(chain.ValueChanges[0].NewValue, 84);
  EXPECT_EQ(chain.ValueChanges[1].NewValue, 46);

  ResetSharedState();
  ResetTestRun();
  for (int f = 0; f < 3; ++f) std::remove(("C" + std::to_string(f) + ".VAL").c_str());
  WriteFileBytes("TIE.WGT", WideWeightsFileBytes(10000, {"A", "B"}));
  // Every leaf rated alike for A and B: a tie at every weight of every
  // leaf, once rescored weight by weight; and leaves that favour A and B in
  // turn, where a step down of a weight that favours A breaks the tie.
  for (const bool alike : {true, false}) {
    std::vector<std::int16_t> values;
    for (int k = 0; k < 10000; ++k) {
      values.push_back(static_cast<std::int16_t>(alike ? 30 + k % 41 : k % 2 == 0 ? 60 : 40));
      values.push_back(static_cast<std::int16_t>(alike ? 30 + k % 41 : k % 2 == 0 ? 40 : 60));
    }
    for (int f = 0; f < 4; ++f) WriteFileBytes("T" + std::to_string(f) + ".VAL", ValuesFileBytes("T", values));
    ResetSharedState();
    ResetTestRun();
    LoadAndPrepare("TIE.WGT");
    ExplainStatistics statistics;
    const Explanation tie = ExplainDirectory(1, &statistics);
    EXPECT_EQ(tie.Ranking[0].Option, 1);
    if (alike) {
      EXPECT_TRUE(tie.WeightChanges.empty());  // A keeps the tie at every weight
    } else {
      EXPECT_EQ(tie.WeightChanges.size(), 5000u);  // the others cannot rise past 100
      EXPECT_EQ(tie.WeightChanges.front().NewWeight, 99);
    }
    ASSERT_EQ(tie.ValueChanges.size(), 5u);
    EXPECT_EQ(tie.ValueChanges[0].NewValue - tie.ValueChanges[0].Value, -1);  // A one down: B wins
    EXPECT_EQ(statistics.WeightRescorings + statistics.ValueRescorings, 0);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 120);
}

}  // namespace
