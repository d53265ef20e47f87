#include "engine/acceptability.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/plain_panel_test.h"
#include "platform/worker_thread.h"
#include "testing/portable_random.h"

namespace {

class AcceptabilityTest : public CalcTest {};

// Null where the model was not sampled; otherwise a pointer into `e`, which must outlive it.
const RankAcceptability* ModelOf(const Explanation& e, SamplingModel model) {
  for (const RankAcceptability& a : e.Acceptability) {
    if (a.Model == model) return &a;
  }
  return nullptr;
}

// The same samples drawn plainly: the standard library's engine and
// distributions, the recursive scorer, the options sorted by score.
struct PlainSampler {
  const PlainPanel& Panel;
  // Runs on from one Run to the next, so each model's draws depend on the runs before it.
  std::mt19937 Random{77};

  // The weight of every node in one sample of a weights model.
  std::map<const PlainNode*, double> DrawWeights(SamplingModel model, double spread) {
    std::map<const PlainNode*, double> weights;
    std::vector<const std::vector<PlainNode>*> lists = {&Panel.Top};
    // The list grows while it is walked, level by level, so it is indexed: push_back may move its
    // elements.
    for (std::size_t k = 0; k < lists.size(); ++k) {
      const std::vector<PlainNode>& list = *lists[k];
      int sum = 0;
      bool negative = false;
      for (const PlainNode& node : list) {
        sum += node.Weight;
        negative = negative || node.Weight < 0;
        // The node's own weight goes in first, so a group skipped below keeps its weights.
        weights[&node] = node.Weight;
        if (!node.Children.empty()) lists.push_back(&node.Children);
      }
      // Skipped only after the children are queued: the groups under a fixed group are still drawn
      // anew.
      if (negative || list.size() < 2 || sum <= 0) continue;
      double total = 0;
      for (const PlainNode& node : list) {
        // A weight of 5 with a spread of 15 is drawn from [0, 20], so its mean before scaling is
        // 10, not 5.
        const double draw = model == SamplingModel::Weights
                                ? DrawExponential(Random)
                                : DrawUniform(Random, std::max(0.0, node.Weight - spread), node.Weight + spread);
        weights[&node] = draw;
        total += draw;
      }
      // Draws of 1 and 3 in a group adding up to 100 become 25 and 75.
      for (const PlainNode& node : list) weights[&node] *= sum / total;
    }
    return weights;
  }

  // One sample's score per option: the weights models redraw weights and keep the files, the files
  // model redraws files and keeps the weights.
  std::vector<double> Scores(SamplingModel model, double spread) {
    if (model != SamplingModel::Files) {
      const std::map<const PlainNode*, double> weights = DrawWeights(model, spread);
      return PlainScores<double>(Panel, [&](const PlainNode& node) { return weights.at(&node); });
    }
    PlainPanel drawn = Panel;
    for (std::vector<std::int16_t>& file : drawn.Files) {
      // Drawn with replacement from the untouched panel, not from the copy, whose earlier places
      // are already overwritten. With three files, all places hold the same file in 3 of 27 cases.
      file = Panel.Files[DrawBetween<std::size_t>(Random, 0, Panel.Files.size() - 1)];
    }
    return PlainScores<double>(drawn, [](const PlainNode& node) { return double(node.Weight); });
  }

  // shares[option][rank] and above[a][b] over `samples` samples.
  void Run(SamplingModel model, double spread, int samples, std::vector<std::vector<double>>& shares,
           std::vector<std::vector<double>>& above) {
    const int options = Panel.Options;
    shares.assign(options, std::vector<double>(options, 0));
    above.assign(options, std::vector<double>(options, 0));
    for (int s = 0; s < samples; ++s) {
      const std::vector<double> scores = Scores(model, spread);
      std::vector<int> order(options);
      for (int i = 0; i < options; ++i) order[i] = i;
      // Stable, so options with equal scores keep their number order, the lower number first.
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return scores[a] > scores[b]; });
      for (int p = 0; p < options; ++p) {
        shares[order[p]][p] += 1.0 / samples;
        // Each pair is counted once a sample, for the option that stands higher, so above[a][b]
        // and above[b][a] add up to 1.
        for (int q = p + 1; q < options; ++q) above[order[p]][order[q]] += 1.0 / samples;
      }
    }
  }
};

// Three close options over two levels: a rescalable top level, a
// rescalable group under it and one with a negative weight, three files
// of which the second alone puts B first.
PlainPanel CloseRace() {
  PlainPanel panel;
  panel.Options = 3;
  // The weights under Use add up to 100 as well (60 + 50 - 10), so only the negative one keeps
  // that group from being rescaled.
  panel.Top = {{"Cost", 40, {{"Price", 70, {}}, {"Upkeep", 30, {}}}},
               {"Use", 35, {{"Space", 60, {}}, {"Range", 50, {}}, {"Noise", -10, {}}}},
               {"Looks", 25, {}}};
  // Eighteen values a file: six leaves times three options.
  panel.Files = {{80, 60, 70, 40, 90, 60, 50, 70, 60, 60, 40, 80, 20, 30, 10, 55, 75, 65},
                 {70, 85, 55, 50, 80, 70, 60, 60, 70, 70, 50, 60, 10, 40, 30, 60, 90, 55},
                 {75, 55, 80, 45, 85, 55, 55, 65, 65, 65, 45, 70, 30, 20, 20, 50, 80, 70}};
  return panel;
}

// The close race, and a random panel of four options over three levels
// (with groups of one, and groups that add up to 0 or hold a negative
// weight, where the draw makes them).
TEST_F(AcceptabilityTest, SharesAgreeWithAPlainSamplerWithinTheirStatisticalError) {
  std::mt19937 random(3);
  const std::vector<PlainPanel> panels = {CloseRace(), MakePlainPanel(random, 4, 3, 3, false)};
  for (std::size_t k = 0; k < panels.size(); ++k) {
    const PlainPanel& panel = panels[k];
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    WritePlainPanel(panel);
    LoadAndPrepare("PANEL.WGT");
    constexpr int Samples = 20000;
    const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{Samples, 3, 15});
    ASSERT_EQ(e.Acceptability.size(), 3u);
    PlainSampler plain{panel};
    const int options = panel.Options;
    for (const RankAcceptability& engine : e.Acceptability) {
      const std::string model = "panel " + std::to_string(k) + " model " + std::to_string(static_cast<int>(engine.Model));
      EXPECT_EQ(engine.Samples, Samples);
      EXPECT_EQ(engine.Seed, 3u);
      EXPECT_EQ(engine.Spread, engine.Model == SamplingModel::Near ? 15 : 0);
      std::vector<std::vector<double>> shares, above;
      plain.Run(engine.Model, 15, Samples, shares, above);
      ASSERT_EQ(engine.Shares.size(), static_cast<std::size_t>(options));
      bool uncertain = false;
      for (int a = 0; a < options; ++a) {
        double row = 0, column = 0;
        for (int b = 0; b < options; ++b) {
          row += engine.Shares[a][b];
          column += engine.Shares[b][a];
          // Two independent shares of Samples each: 4.5 standard errors.
          const double p = (engine.Shares[a][b] + shares[a][b]) / 2;
          const double allowed = 4.5 * std::sqrt(p * (1 - p) * 2 / Samples) + 1.0 / Samples;
          EXPECT_NEAR(engine.Shares[a][b], shares[a][b], allowed) << model << " option " << a + 1;
          uncertain = uncertain || (p > 0.05 && p < 0.95);
          if (a != b) {
            const double q = (engine.Pairwise[a][b] + above[a][b]) / 2;
            EXPECT_NEAR(engine.Pairwise[a][b], above[a][b], 4.5 * std::sqrt(q * (1 - q) * 2 / Samples) + 1.0 / Samples)
                << model;
            EXPECT_DOUBLE_EQ(engine.Pairwise[a][b] + engine.Pairwise[b][a], 1.0);
          }
        }
        EXPECT_DOUBLE_EQ(row, 1.0);
        EXPECT_DOUBLE_EQ(column, 1.0);
        EXPECT_EQ(engine.Pairwise[a][a], 0);
        const double first = engine.Shares[a][0];
        EXPECT_DOUBLE_EQ(engine.FirstError[a], std::sqrt(first * (1 - first) / Samples));
      }
      EXPECT_TRUE(uncertain) << model << ": these races are not decided in every sample";
    }
  }
}

// Dirichlet(1, ..., 1) times S over k members: each weight has mean S / k
// and variance S^2 (k - 1) / (k^2 (k + 1)); the weights add up to S.
TEST_F(AcceptabilityTest, DirichletDrawsHaveTheirMeansAndVariances) {
  for (const int k : {2, 4, 7}) {
    const double sum = 100;
    // These add up to k, not to 100, so the drawn total can only come from the sum passed in.
    const std::vector<double> own(k, 1.0);
    constexpr int Draws = 60000;
    std::vector<double> mean(k, 0), square(k, 0);
    std::vector<double> drawn(k);
    for (int d = 0; d < Draws; ++d) {
      // A stream of its own for each draw, as the sampling has for each sample.
      SampleRandom random = SampleStream(5, 0, static_cast<std::uint64_t>(d));
      DrawGroupWeights(SamplingModel::Weights, random, own.data(), k, sum, 0, drawn.data());
      double total = 0;
      for (int j = 0; j < k; ++j) {
        ASSERT_GT(drawn[j], 0);
        mean[j] += drawn[j] / Draws;
        square[j] += drawn[j] * drawn[j] / Draws;
        total += drawn[j];
      }
      ASSERT_NEAR(total, sum, 1e-12);
    }
    const double expectedMean = sum / k;
    // For four members sharing 100: mean 25, variance 10000 x 3 / (16 x 5) = 375.
    const double expectedVariance = sum * sum * (k - 1) / (k * k * (k + 1.0));
    for (int j = 0; j < k; ++j) {
      EXPECT_NEAR(mean[j], expectedMean, 5 * std::sqrt(expectedVariance / Draws)) << k;
      // The mean square less the squared mean, held to within 4 percent: 375 give or take 15 for
      // four members.
      EXPECT_NEAR(square[j] - mean[j] * mean[j], expectedVariance, 0.04 * expectedVariance) << k;
    }
  }
}

TEST_F(AcceptabilityTest, NearDrawsStayWithinTheirBounds) {
  // With a spread of 10 the ranges are [0, 10], [0, 15], [20, 40] and [55, 75]: the first two are
  // cut off at 0.
  const std::vector<double> own = {0, 5, 30, 65};
  std::vector<double> drawn(4), raw(4);
  std::vector<double> rawMean(4, 0);
  constexpr int Draws = 20000;
  for (int d = 0; d < Draws; ++d) {
    SampleRandom random = SampleStream(6, 1, static_cast<std::uint64_t>(d));
    // The bounds hold for the raw draws only: a raw 75 in a total of 95 is scaled to 78.9, past
    // its upper bound of 75.
    DrawGroupWeights(SamplingModel::Near, random, own.data(), 4, 100, 10, drawn.data(), raw.data());
    double total = 0;
    for (int j = 0; j < 4; ++j) {
      ASSERT_GE(raw[j], std::max(0.0, own[j] - 10));
      ASSERT_LE(raw[j], own[j] + 10);
      rawMean[j] += raw[j] / Draws;
      total += drawn[j];
    }
    ASSERT_NEAR(total, 100, 1e-12);
  }
  for (int j = 0; j < 4; ++j) {
    const double low = std::max(0.0, own[j] - 10), high = own[j] + 10;
    // A uniform draw has a standard deviation of its width / sqrt(12), so this is five standard
    // errors of the mean: about 0.2 for a width of 20.
    EXPECT_NEAR(rawMean[j], (low + high) / 2, 5 * (high - low) / std::sqrt(12.0 * Draws)) << j;
  }
  // With no spread every weight is drawn as it is.
  SampleRandom random = SampleStream(6, 1, 0);
  DrawGroupWeights(SamplingModel::Near, random, own.data(), 4, 100, 0, drawn.data(), raw.data());
  // Exact, since the weights already add up to 100 and the scaling changes nothing.
  EXPECT_EQ(raw, own);
  EXPECT_EQ(drawn, own);
}

// A group with a negative weight, a group of one and a group whose weights
// add up to 0 keep their weights in every sample; the others are drawn anew
// with their sums kept.
TEST_F(AcceptabilityTest, GroupsThatCannotBeRescaledKeepTheirWeights) {
  PlainPanel panel;
  panel.Options = 2;
  panel.Top = {{"Negative", 30, {{"N1", 80, {}}, {"N2", -20, {}}}},
               {"Single", 30, {{"S1", 90, {}}}},
               {"Zero", 20, {{"Z1", 0, {}}, {"Z2", 0, {}}}},
               {"Free", 20, {{"R1", 25, {}}, {"R2", 75, {}}}}};
  // Seven leaves times two options; only the weights matter here, so all values are alike.
  panel.Files = {std::vector<std::int16_t>(14, 50)};
  WritePlainPanel(panel);
  LoadAndPrepare("PANEL.WGT");
  const std::vector<double> own = {30, 80, -20, 30, 90, 20, 0, 0, 20, 25, 75};  // pre-order
  const std::vector<Feature> features = FeaturesInPreorder(TreeShapes(Loaded.TreeRoot));
  const SiblingGroups groups = GroupSiblings(features);
  for (const SamplingModel model : {SamplingModel::Weights, SamplingModel::Near}) {
    for (std::uint64_t k = 0; k < 50; ++k) {
      const std::vector<double> w = SampledWeights(features, groups, model, SamplingSettings{}, k);
      ASSERT_EQ(w.size(), own.size());
      // N1, N2, S1, Z1 and Z2, compared exactly because they are never scaled.
      for (const std::size_t kept : {1, 2, 4, 6, 7}) EXPECT_EQ(w[kept], own[kept]) << kept;
      // The top level, which is drawn anew although three of the groups under it are fixed.
      EXPECT_NEAR(w[0] + w[3] + w[5] + w[8], 100, 1e-12);
      EXPECT_NEAR(w[9] + w[10], 100, 1e-12);
      // In the near model this also needs a default spread above 0; with none, the weight would
      // stay 25.
      EXPECT_NE(w[9], 25);
      EXPECT_NE(w[0], 30);
    }
  }
}

// Samples formed side by side give bit for bit the scores of each formed
// alone: from a sample that starts no block, a count that fills none
// evenly, nine options and groups that draw nothing.
TEST_F(AcceptabilityTest, SamplesSideBySideScoreAsEachAlone) {
  std::mt19937 random(5);
  const std::vector<PlainPanel> panels = {CloseRace(), MakePlainPanel(random, 9, 4, 3, false),
                                          MakePlainPanel(random, 2, 3, 4, false)};
  for (std::size_t p = 0; p < panels.size(); ++p) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const PlainPanel& panel = panels[p];
    WritePlainPanel(panel);
    LoadAndPrepare("PANEL.WGT");
    const std::vector<Feature> features = FeaturesInPreorder(TreeShapes(Loaded.TreeRoot));
    const SiblingGroups groups = GroupSiblings(features);
    std::vector<std::int32_t> sums(panel.Files[0].size(), 0);
    for (const std::vector<std::int16_t>& file : panel.Files) {
      for (std::size_t cell = 0; cell < file.size(); ++cell) sums[cell] += file[cell];
    }
    for (const SamplingModel model : {SamplingModel::Weights, SamplingModel::Near}) {
      const SamplingSettings settings{0, 3, 7.5};
      const std::vector<double> lanes =
          SampledScores(features, groups, panel.Options, sums, panel.Files.size(), model, settings, 5, 37, false);
      const std::vector<double> alone =
          SampledScores(features, groups, panel.Options, sums, panel.Files.size(), model, settings, 5, 37, true);
      ASSERT_EQ(lanes.size(), 37u * static_cast<std::size_t>(panel.Options)) << p;
      EXPECT_EQ(lanes, alone) << "panel " << p << " model " << static_cast<int>(model);
    }
  }
}

// Sample k of a model is drawn from (seed, model, k) alone: one thread,
// eight, a thread refused or none at all give the same shares.
TEST_F(AcceptabilityTest, TheSharesAreTheSameOnAnyNumberOfThreads) {
  const PlainPanel panel = CloseRace();
  WritePlainPanel(panel);
  auto sampled = [](int threadLimit, int starts, std::uint64_t seed) {
    ResetTestRun();
    TestRun.ThreadLimit = threadLimit;
    LimitWorkerThreadStarts(starts);
    LoadAndPrepare("PANEL.WGT");
    const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{3000, seed, 10});
    LimitWorkerThreadStarts(-1);
    return e.Acceptability;
  };
  const std::vector<RankAcceptability> alone = sampled(1, 0, 1);  // no thread started beside the caller
  ASSERT_EQ(alone.size(), 3u);
  for (const auto& [limit, starts] : std::vector<std::pair<int, int>>{{8, -1}, {8, 0}, {3, 1}}) {
    const std::vector<RankAcceptability> other = sampled(limit, starts, 1);
    ASSERT_EQ(other.size(), alone.size());
    for (std::size_t m = 0; m < alone.size(); ++m) {
      EXPECT_EQ(other[m].Shares, alone[m].Shares) << limit << " threads, " << starts << " starts";
      EXPECT_EQ(other[m].Pairwise, alone[m].Pairwise);
    }
  }
  EXPECT_NE(sampled(8, -1, 2)[0].Shares, alone[0].Shares) << "another seed draws other samples";
}

// Every one of the n^n bootstrap draws of n files, ranked by the plain
// scorer in exact fractions: per option, its share of first places.
std::vector<double> EnumeratedBootstrapFirsts(const PlainPanel& panel) {
  const std::size_t files = panel.Files.size();
  std::vector<std::size_t> pick(files, 0);
  std::vector<double> firsts(static_cast<std::size_t>(panel.Options), 0);
  double draws = 0;
  for (;;) {
    PlainPanel drawn = panel;
    for (std::size_t f = 0; f < files; ++f) drawn.Files[f] = panel.Files[pick[f]];
    const int winner = PlainWinner(PlainScores<Fraction>(drawn, [](const PlainNode& node) { return Fraction(node.Weight); }));
    ++firsts[static_cast<std::size_t>(winner - 1)];
    ++draws;
    std::size_t f = 0;
    while (f < files && ++pick[f] == files) pick[f++] = 0;
    if (f == files) break;
  }
  for (double& share : firsts) share /= draws;
  return firsts;
}

// Exact ties are broken as the ranking breaks them, by option order, in
// every bootstrap sample, never by the rounding of the reals: a tie of 3/20
// that puts A first (A first in three draws of four), two options tied in
// every file although their reals differ (B never first), and a random
// panel of few distinct values where ties are common.
TEST_F(AcceptabilityTest, TheBootstrapBreaksExactTiesAsTheRankingDoes) {
  PlainPanel halves;
  halves.Top = {{"Only", 10, {}}};
  halves.Files = {{3, 1}, {0, 2}};
  PlainPanel everyFile;  // A: 30 x k in X, B: 10 x k in X and Y
  everyFile.Top = {{"X", 10, {}}, {"Y", 20, {}}};
  for (std::int16_t k = 1; k <= 5; ++k) everyFile.Files.push_back({static_cast<std::int16_t>(3 * k), k, 0, k});
  std::mt19937 random(11);
  const std::vector<PlainPanel> panels = {halves, everyFile, MakePlainPanel(random, 3, 5, 2, true)};
  for (std::size_t k = 0; k < panels.size(); ++k) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    WritePlainPanel(panels[k]);
    LoadAndPrepare("PANEL.WGT");
    constexpr int Samples = 20000;
    const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{Samples, 4, 10});
    const RankAcceptability* files = ModelOf(e, SamplingModel::Files);
    ASSERT_NE(files, nullptr) << k;
    const std::vector<double> exact = EnumeratedBootstrapFirsts(panels[k]);
    for (std::size_t o = 0; o < exact.size(); ++o) {
      const double p = exact[o];
      const double allowed = 4.5 * std::sqrt(p * (1 - p) / Samples);
      EXPECT_NEAR(files->Shares[o][0], p, allowed) << "panel " << k << " option " << o + 1;
    }
  }
}

TEST_F(AcceptabilityTest, NoSamplesNoModelsAndOneFileNoBootstrap) {
  PlainPanel panel = CloseRace();
  panel.Files.resize(1);
  WritePlainPanel(panel);
  LoadAndPrepare("PANEL.WGT");
  EXPECT_TRUE(ExplainDirectory(1, nullptr, SamplingSettings{0, 1, 10}).Acceptability.empty());
  ResetTestRun();
  LoadAndPrepare("PANEL.WGT");
  const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{100, 1, 10});
  ASSERT_EQ(e.Acceptability.size(), 2u);
  EXPECT_EQ(e.Acceptability[0].Model, SamplingModel::Weights);
  EXPECT_EQ(e.Acceptability[1].Model, SamplingModel::Near);
  EXPECT_EQ(ModelOf(e, SamplingModel::Files), nullptr);
}

}  // namespace
