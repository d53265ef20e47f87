#include "batch/explain_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/explain_html.h"
#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/score_text.h"
#include "model/text.h"

namespace {

// ---------------------------------------------------------------- exact reference

// A fraction in lowest terms, worked out here from the weights and values
// alone (not by the engine); Known turns false where 128 bits do not hold it.
struct Fraction {
  WholeNumber N = 0, D = 1;
  bool Known = true;
};

WholeNumber Divisor(WholeNumber a, WholeNumber b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const WholeNumber rest = a % b;
    a = b;
    b = rest;
  }
  return a == 0 ? 1 : a;
}

Fraction Lowest(WholeNumber n, WholeNumber d, bool known) {
  if (!known) return {0, 1, false};
  if (d < 0) n = -n, d = -d;
  const WholeNumber g = Divisor(n, d);
  return {n / g, d / g, true};
}

Fraction operator+(const Fraction& a, const Fraction& b) {
  const WholeNumber g = Divisor(a.D, b.D);
  WholeNumber x, y, n, d;
  const bool known = a.Known && b.Known && !__builtin_mul_overflow(a.N, b.D / g, &x) &&
                     !__builtin_mul_overflow(b.N, a.D / g, &y) && !__builtin_add_overflow(x, y, &n) &&
                     !__builtin_mul_overflow(a.D / g, b.D, &d);
  return Lowest(n, d, known);
}

Fraction operator*(const Fraction& a, const Fraction& b) {
  const Fraction x = Lowest(a.N, b.D, a.Known && b.Known), y = Lowest(b.N, a.D, true);
  WholeNumber n, d;
  const bool known = x.Known && !__builtin_mul_overflow(x.N, y.N, &n) && !__builtin_mul_overflow(x.D, y.D, &d);
  return Lowest(n, d, known);
}

Fraction Whole(WholeNumber n) { return {n, 1, true}; }
Fraction Negated(const Fraction& a) { return {-a.N, a.D, a.Known}; }
bool Less(const Fraction& a, const Fraction& b) { return (a + Negated(b)).N < 0; }

// Two decimals, rounded half away from zero.
std::string Hundredths(WholeNumber h) {
  const bool negative = h < 0;
  const WholeNumber m = negative ? -h : h;
  std::string cents = DecimalText(m % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return (negative ? "-" : "") + DecimalText(m / 100) + "." + cents;
}

bool IsHalfway(const Fraction& x) {  // x x 100 ends in exactly one half
  const Fraction scaled = x * Whole(100);
  return scaled.Known && scaled.D == 2;
}

std::string Rounded(const Fraction& x) {
  const Fraction scaled = x * Whole(100);
  const WholeNumber m = scaled.N < 0 ? -scaled.N : scaled.N;
  const WholeNumber h = (2 * m + scaled.D) / (2 * scaled.D);
  return Hundredths(scaled.N < 0 ? -h : h);
}

// The square root of x >= 0 in hundredths, half away from zero: the largest
// h with (2h - 1)^2 <= 40000 x. Empty where 128 bits do not hold the test.
std::string RootRounded(const Fraction& x) {
  if (!x.Known) return "";
  auto below = [&](WholeNumber h) {  // (2h - 1)^2 x D <= 40000 x N
    const WholeNumber odd = 2 * h - 1;
    WholeNumber left, right;
    if (__builtin_mul_overflow(odd * odd, x.D, &left) || __builtin_mul_overflow(x.N, WholeNumber{40000}, &right)) {
      return -1;
    }
    return left <= right ? 1 : 0;
  };
  WholeNumber h = static_cast<WholeNumber>(std::llround(100 * std::sqrt(static_cast<double>(x.N) / static_cast<double>(x.D))));
  for (int step = 0; step < 4 && h > 0; ++step) {
    const int at = below(h);
    if (at < 0) return "";
    if (at == 1) break;
    --h;
  }
  for (;;) {
    const int next = below(h + 1);
    if (next < 0) return "";
    if (next == 0) break;
    ++h;
  }
  return Hundredths(h);
}

// ---------------------------------------------------------------- random panels

struct Panel {
  WeightsFixture Weights;
  std::vector<std::vector<std::int16_t>> Files;
  int Depth = 1;
};

const std::int16_t WeightChoices[] = {0, 5, 10, 15, 25, 30, 33, 45, 50, 60, 75, 100, 7, -20};

void AddFeatures(std::vector<WeightsFixtureNode>& list, std::mt19937& random, int depth, int maxDepth,
                 int& made, int& deepest) {
  const int count = std::uniform_int_distribution<int>(1, 3)(random);
  for (int k = 0; k < count && made < 14; ++k) {
    WeightsFixtureNode node;
    node.Name = "F" + std::to_string(++made);
    node.Weight = WeightChoices[std::uniform_int_distribution<int>(0, 13)(random)];
    deepest = std::max(deepest, depth);
    // Deep trees go down as a chain with a leaf beside it now and then.
    const bool deeper = depth < maxDepth && std::uniform_int_distribution<int>(0, 2)(random) > 0;
    if (deeper) AddFeatures(node.Children, random, depth + 1, maxDepth, made, deepest);
    list.push_back(std::move(node));
  }
}

int Leaves(const std::vector<WeightsFixtureNode>& list) {
  int count = 0;
  for (const WeightsFixtureNode& node : list) count += node.Children.empty() ? 1 : Leaves(node.Children);
  return count;
}

Panel MakePanel(std::mt19937& random, int round) {
  Panel panel;
  const int options = 2 + round % 3;
  for (int i = 0; i < options; ++i) panel.Weights.Options.push_back(std::string(1, 'A' + i));
  int made = 0;
  AddFeatures(panel.Weights.Features, random, 1, round % 2 == 0 ? 8 : 3, made, panel.Depth);
  const int files = 1 + round % 8;
  const bool coarse = round % 3 == 0;  // quarters of a hundred: many halves
  const int cells = Leaves(panel.Weights.Features) * options;
  for (int f = 0; f < files; ++f) {
    std::vector<std::int16_t> values;
    for (int c = 0; c < cells; ++c) {
      values.push_back(static_cast<std::int16_t>(coarse ? 25 * std::uniform_int_distribution<int>(0, 4)(random)
                                                        : std::uniform_int_distribution<int>(0, 100)(random)));
    }
    panel.Files.push_back(values);
  }
  return panel;
}

// Every feature's own score per file and option, and its contribution
// (own times the weights above / 100 each), in exact fractions, keyed by
// its name (the names are unique).
struct Reference {
  std::vector<std::string> Order;                  // features in pre-order
  std::map<std::string, int> Depth;                // 1 for the top level
  std::map<std::string, std::int16_t> Weight;
  std::map<std::string, std::vector<Fraction>> Contribution;  // averaged, per option
  std::vector<std::vector<Fraction>> FileScores;   // per file, per option
  std::vector<Fraction> Averages;
};

Fraction Own(const WeightsFixtureNode& node, const std::vector<std::int16_t>& values, std::size_t& leaf,
             int option, int options, Fraction reach, int depth, Reference& reference, Fraction filesShare) {
  Fraction inner;
  const Fraction weight{node.Weight, 100, true};
  if (node.Children.empty()) {
    inner = Whole(values[leaf * options + option]);
    ++leaf;
  } else {
    for (const WeightsFixtureNode& child : node.Children) {
      inner = inner + Own(child, values, leaf, option, options, reach * weight, depth + 1, reference, filesShare);
    }
  }
  const Fraction own = inner * weight;
  std::vector<Fraction>& contribution = reference.Contribution[node.Name];
  contribution.resize(static_cast<std::size_t>(options));
  contribution[option] = contribution[option] + own * reach * filesShare;
  return own;
}

void Walk(const std::vector<WeightsFixtureNode>& list, int depth, Reference& reference) {
  for (const WeightsFixtureNode& node : list) {
    reference.Order.push_back(node.Name);
    reference.Depth[node.Name] = depth;
    reference.Weight[node.Name] = node.Weight;
    Walk(node.Children, depth + 1, reference);
  }
}

Reference ReferenceOf(const Panel& panel) {
  Reference reference;
  Walk(panel.Weights.Features, 1, reference);
  const int options = static_cast<int>(panel.Weights.Options.size());
  const Fraction share{1, static_cast<WholeNumber>(panel.Files.size()), true};
  reference.Averages.assign(static_cast<std::size_t>(options), Fraction{});
  for (const std::vector<std::int16_t>& values : panel.Files) {
    std::vector<Fraction> scores;
    for (int i = 0; i < options; ++i) {
      std::size_t leaf = 0;
      Fraction score;
      for (const WeightsFixtureNode& node : panel.Weights.Features) {
        score = score + Own(node, values, leaf, i, options, Whole(1), 1, reference, share);
      }
      scores.push_back(score);
      reference.Averages[i] = reference.Averages[i] + score * share;
    }
    reference.FileScores.push_back(scores);
  }
  return reference;
}

// ---------------------------------------------------------------- the test

// The numbers on the line that starts with `label`, after the label.
std::vector<std::string> NumbersAfter(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(label, 0) != 0) continue;
    std::istringstream words(line.substr(label.size()));
    std::vector<std::string> numbers;
    for (std::string word; words >> word;) numbers.push_back(word);
    return numbers;
  }
  return {"(no line " + label + ")"};
}

// Every two-decimal figure of the explanation, in its text and on its page,
// is the exact fraction rounded half away from zero: the scores of the
// ranking and of every file, the contributions at every depth and the top
// level together, the lead of the separating feature, the margin, the
// spread's lowest, highest and mean, and the standard deviation from the
// exact variance. The panels go 8 levels deep, and a third of them rate in
// quarters, so that many figures lie exactly halfway.
TEST(ExplainFiguresTest, EveryFigureIsTheExactFractionRounded) {
  std::mt19937 random(4873);
  int figures = 0, halfway = 0, realsDiffer = 0, deepPanels = 0;
  for (int round = 0; round < 60; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetCalculatorState();
    const Panel panel = MakePanel(random, round);
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(panel.Weights));
    for (std::size_t f = 0; f < panel.Files.size(); ++f) {
      WriteFileBytes("V" + std::to_string(f + 1) + ".VAL", ValuesFileBytes("O", panel.Files[f]));
    }
    LoadAndPrepare("PANEL.WGT");
    const Explanation e = ExplainRanking(panel.Depth);
    const Reference ref = ReferenceOf(panel);
    const std::string text = FormatExplanationText(e);
    const std::string page = FormatExplanationHtml(e);
    const int options = static_cast<int>(panel.Weights.Options.size());
    deepPanels += panel.Depth >= 7;
    const std::string where = "round " + std::to_string(round);

    auto expect = [&](const Figure& figure, const Fraction& exact, const std::string& what) -> std::string {
      EXPECT_TRUE(exact.Known) << where << " " << what;
      if (!exact.Known) return "?";
      const std::string wanted = Rounded(exact);
      EXPECT_EQ(FigureText(figure), wanted) << where << " " << what;
      ++figures;
      halfway += IsHalfway(exact);
      realsDiffer += TrimLeft(ScoreText(figure.Real)) != wanted;
      return wanted;
    };
    auto name = [&](int option) { return panel.Weights.Options[static_cast<std::size_t>(option - 1)]; };

    // The ranking, in exact order: the selection sort's strict comparison.
    std::vector<int> order;
    for (int i = 1; i <= options; ++i) order.push_back(i);
    for (int i = 0; i + 1 < options; ++i) {
      int best = i;
      for (int j = i + 1; j < options; ++j) {
        if (Less(ref.Averages[order[best] - 1], ref.Averages[order[j] - 1])) best = j;
      }
      std::swap(order[i], order[best]);
    }
    ASSERT_EQ(e.Ranking.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      ASSERT_EQ(e.Ranking[k].Option, order[k]) << where;
      const std::string score = expect(e.Ranking[k].Score, ref.Averages[order[k] - 1], "ranking");
      const std::string line = NumbersAfter(text, "    " + name(order[k]) + ".").at(0);
      EXPECT_EQ(line.substr(line.size() - score.size()), score) << where;
      EXPECT_EQ(line[line.size() - score.size() - 1], '.') << where;
      EXPECT_NE(page.find("<td class=\"num score\">" + score + "</td>"), std::string::npos) << where;
    }
    const Fraction margin = ref.Averages[order[0] - 1] + Negated(ref.Averages[order[1] - 1]);
    const std::string marginText = expect(e.Margin, margin, "margin");
    EXPECT_NE(text.find("Margin: " + marginText + " points"), std::string::npos) << where;
    EXPECT_NE(page.find("<td class=\"num\">" + marginText + " points</td>"), std::string::npos) << where;

    // Files, in the text's columns and as the page's dots.
    for (std::size_t f = 0; f < e.Files.size(); ++f) {
      std::vector<std::string> wanted;
      for (int i = 0; i < options; ++i) {
        wanted.push_back(expect(e.Files[f].Scores[i], ref.FileScores[f][i], "file score"));
        EXPECT_NE(page.find(e.Files[f].File + ": " + wanted.back() + "</title>"), std::string::npos) << where;
      }
      const std::size_t at = text.find("  " + e.Files[f].File + ", owner");
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(NumbersAfter(text.substr(at), "    score"), wanted) << where;
    }

    // Contributions at every depth, the top level together and the lead.
    ASSERT_EQ(e.Contributions.size(), ref.Order.size()) << where;
    std::vector<Fraction> together(static_cast<std::size_t>(options));
    for (const Contribution& c : e.Contributions) {
      const std::string& feature = c.Path.back();
      const std::vector<Fraction>& exact = ref.Contribution.at(feature);
      std::vector<std::string> wanted, cells;
      for (int i = 0; i < options; ++i) wanted.push_back(expect(c.Scores[i], exact[i], "contribution"));
      for (int option : order) cells.push_back(wanted[option - 1]);
      if (c.Depth == 1) {
        for (int i = 0; i < options; ++i) together[i] = together[i] + exact[i];
        if (panel.Weights.Features.size() <= 10) {
          for (int i = 0; i < options; ++i) {
            if (c.Scores[i].Real != 0) {
              EXPECT_NE(page.find(feature + ": " + wanted[i] + "</title>"), std::string::npos) << where;
            }
          }
        }
      }
      const std::string label = std::string(2 * c.Depth, ' ') + feature + " (" + std::to_string(c.Weight) + ")";
      EXPECT_EQ(NumbersAfter(text, label), wanted) << where << " " << label;
      std::string row = feature + "</td><td class=\"num\">" + std::to_string(c.Weight) + "</td>";
      for (const std::string& cell : cells) row += "<td class=\"num\">" + cell + "</td>";
      const Fraction lead = exact[order[0] - 1] + Negated(exact[order[1] - 1]);
      row += "<td class=\"num lead\">" + Rounded(lead) + "</td>";
      EXPECT_NE(page.find(row), std::string::npos) << where << " " << row;
    }
    std::vector<std::string> totals;
    for (int i = 0; i < options; ++i) {
      EXPECT_EQ(together[i].N, ref.Averages[i].N);
      EXPECT_EQ(together[i].D, ref.Averages[i].D);
      totals.push_back(Rounded(together[i]));
    }
    EXPECT_EQ(NumbersAfter(text, "  top level together"), totals) << where;
    if (!e.Separating.empty()) {
      const std::vector<Fraction>& exact = ref.Contribution.at(e.Separating.back());
      const std::string gap = Rounded(exact[order[0] - 1] + Negated(exact[order[1] - 1]));
      std::string joined;  // the text with every run of blanks and line ends as one blank
      for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || joined.empty() || joined.back() != ' ') joined += blank ? ' ' : c;
      }
      EXPECT_NE(joined.find("most: " + gap + " of the " + marginText + " points"), std::string::npos)
          << where;
    }

    // The spread, from the files' exact scores.
    for (const OptionSpread& s : e.Spread) {
      const int i = s.Option - 1;
      Fraction low = ref.FileScores[0][i], high = low, squares;
      for (const std::vector<Fraction>& scores : ref.FileScores) {
        if (Less(scores[i], low)) low = scores[i];
        if (Less(high, scores[i])) high = scores[i];
        const Fraction deviation = scores[i] + Negated(ref.Averages[i]);
        squares = squares + deviation * deviation;
      }
      const Fraction variance = squares * Fraction{1, static_cast<WholeNumber>(ref.FileScores.size()), true};
      std::vector<std::string> wanted = {expect(s.Min, low, "lowest"), expect(s.Max, high, "highest"),
                                         expect(s.Mean, ref.Averages[i], "mean")};
      const std::string root = RootRounded(variance);
      if (!root.empty()) {
        EXPECT_EQ(FigureText(s.StandardDeviation), root) << where << " sd";
        ++figures;
      }
      wanted.push_back(FigureText(s.StandardDeviation));
      EXPECT_EQ(NumbersAfter(text, "  #" + std::to_string(s.Option) + " " + name(s.Option)), wanted) << where;
      std::string row = "<tr><td>" + name(s.Option) + "</td>";
      for (const std::string& cell : wanted) row += "<td class=\"num\">" + cell + "</td>";
      EXPECT_NE(page.find(row + "</tr>"), std::string::npos) << where << " " << row;
    }
  }
  // The rounds reach deep trees, halfway figures and figures whose real
  // would round the other way.
  EXPECT_GT(deepPanels, 10);
  EXPECT_GT(figures, 2000);
  EXPECT_GT(halfway, 50);
  EXPECT_GT(realsDiffer, 0);
}

}  // namespace
