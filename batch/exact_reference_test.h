// Test support: random panels up to 8 levels deep, with many figures
// exactly halfway, and every figure of their explanation worked out in
// exact fractions here from the weights and values alone (not by the
// engine), for the tests of the text and of the page.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/score_text.h"
#include "model/text.h"
#include "testing/portable_random.h"

namespace exact_reference {

// ---------------------------------------------------------------- exact reference

// A fraction in lowest terms, worked out here from the weights and values
// alone (not by the engine); Known turns false where 128 bits do not hold it.
struct Fraction {
  WholeNumber N = 0, D = 1;
  bool Known = true;
};

inline WholeNumber Divisor(WholeNumber a, WholeNumber b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const WholeNumber rest = a % b;
    a = b;
    b = rest;
  }
  return a == 0 ? 1 : a;
}

inline Fraction Lowest(WholeNumber n, WholeNumber d, bool known) {
  if (!known) return {0, 1, false};
  if (d < 0) n = -n, d = -d;
  const WholeNumber g = Divisor(n, d);
  return {n / g, d / g, true};
}

inline Fraction operator+(const Fraction& a, const Fraction& b) {
  const WholeNumber g = Divisor(a.D, b.D);
  WholeNumber x, y, n, d;
  const bool known = a.Known && b.Known && !__builtin_mul_overflow(a.N, b.D / g, &x) &&
                     !__builtin_mul_overflow(b.N, a.D / g, &y) && !__builtin_add_overflow(x, y, &n) &&
                     !__builtin_mul_overflow(a.D / g, b.D, &d);
  return Lowest(n, d, known);
}

inline Fraction operator*(const Fraction& a, const Fraction& b) {
  const Fraction x = Lowest(a.N, b.D, a.Known && b.Known), y = Lowest(b.N, a.D, true);
  WholeNumber n, d;
  const bool known = x.Known && !__builtin_mul_overflow(x.N, y.N, &n) && !__builtin_mul_overflow(x.D, y.D, &d);
  return Lowest(n, d, known);
}

inline Fraction Whole(WholeNumber n) { return {n, 1, true}; }
inline Fraction Negated(const Fraction& a) { return {-a.N, a.D, a.Known}; }
inline bool Less(const Fraction& a, const Fraction& b) { return (a + Negated(b)).N < 0; }

// Two decimals, rounded half away from zero.
inline std::string Hundredths(WholeNumber h) {
  const bool negative = h < 0;
  const WholeNumber m = negative ? -h : h;
  std::string cents = DecimalText(m % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return (negative ? "-" : "") + DecimalText(m / 100) + "." + cents;
}

inline bool IsHalfway(const Fraction& x) {  // x x 100 ends in exactly one half
  const Fraction scaled = x * Whole(100);
  return scaled.Known && scaled.D == 2;
}

inline std::string Rounded(const Fraction& x) {
  const Fraction scaled = x * Whole(100);
  const WholeNumber m = scaled.N < 0 ? -scaled.N : scaled.N;
  const WholeNumber h = (2 * m + scaled.D) / (2 * scaled.D);
  return Hundredths(scaled.N < 0 ? -h : h);
}

// The square root of x >= 0 in hundredths, half away from zero: the largest
// h with (2h - 1)^2 <= 40000 x. Empty where 128 bits do not hold the test.
inline std::string RootRounded(const Fraction& x) {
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

inline const std::int16_t WeightChoices[] = {0, 5, 10, 15, 25, 30, 33, 45, 50, 60, 75, 100, 7, -20};

inline void AddFeatures(std::vector<WeightsFixtureNode>& list, std::mt19937& random, int depth, int maxDepth,
                 int& made, int& deepest) {
  const int count = DrawBetween<int>(random, 1, 3);
  for (int k = 0; k < count && made < 14; ++k) {
    WeightsFixtureNode node;
    node.Name = "F" + std::to_string(++made);
    node.Weight = WeightChoices[DrawBetween<int>(random, 0, 13)];
    deepest = std::max(deepest, depth);
    // Deep trees go down as a chain with a leaf beside it now and then.
    const bool deeper = depth < maxDepth && DrawBetween<int>(random, 0, 2) > 0;
    if (deeper) AddFeatures(node.Children, random, depth + 1, maxDepth, made, deepest);
    list.push_back(std::move(node));
  }
}

inline int Leaves(const std::vector<WeightsFixtureNode>& list) {
  int count = 0;
  for (const WeightsFixtureNode& node : list) count += node.Children.empty() ? 1 : Leaves(node.Children);
  return count;
}

inline Panel MakePanel(std::mt19937& random, int round) {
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
      values.push_back(static_cast<std::int16_t>(coarse ? 25 * DrawBetween<int>(random, 0, 4)
                                                        : DrawBetween<int>(random, 0, 100)));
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

inline Fraction Own(const WeightsFixtureNode& node, const std::vector<std::int16_t>& values, std::size_t& leaf,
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

inline void Walk(const std::vector<WeightsFixtureNode>& list, int depth, Reference& reference) {
  for (const WeightsFixtureNode& node : list) {
    reference.Order.push_back(node.Name);
    reference.Depth[node.Name] = depth;
    reference.Weight[node.Name] = node.Weight;
    Walk(node.Children, depth + 1, reference);
  }
}

inline Reference ReferenceOf(const Panel& panel) {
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

// The words on the line that starts with `label`, after the label.
inline std::vector<std::string> NumbersAfter(const std::string& text, const std::string& label) {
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

// The text with every run of blanks and line ends as one blank.
inline std::string Joined(const std::string& text) {
  std::string joined;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || joined.empty() || joined.back() != ' ') joined += blank ? ' ' : c;
  }
  return joined;
}

// ---------------------------------------------------------------- a panel explained

// One random panel written, explained, and worked out here.
struct ExplainedPanel {
  Panel Made;
  Explanation Of;
  Reference Exact;
  std::vector<int> Order;  // the options best first, by the exact averages
  std::string Where;

  int Options() const { return static_cast<int>(Made.Weights.Options.size()); }
  const std::string& Name(int option) const { return Made.Weights.Options[static_cast<std::size_t>(option - 1)]; }
};

inline ExplainedPanel ExplainRandomPanel(std::mt19937& random, int round) {
  ExplainedPanel panel;
  panel.Made = MakePanel(random, round);
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(panel.Made.Weights));
  for (std::size_t f = 0; f < panel.Made.Files.size(); ++f) {
    WriteFileBytes("V" + std::to_string(f + 1) + ".VAL", ValuesFileBytes("O", panel.Made.Files[f]));
  }
  LoadAndPrepare("PANEL.WGT");
  panel.Of = ExplainDirectory(panel.Made.Depth);
  panel.Exact = ReferenceOf(panel.Made);
  panel.Where = "round " + std::to_string(round);
  // The selection sort's strict comparison on the exact averages.
  for (int i = 1; i <= panel.Options(); ++i) panel.Order.push_back(i);
  for (int i = 0; i + 1 < panel.Options(); ++i) {
    int best = i;
    for (int j = i + 1; j < panel.Options(); ++j) {
      if (Less(panel.Exact.Averages[panel.Order[best] - 1], panel.Exact.Averages[panel.Order[j] - 1])) best = j;
    }
    std::swap(panel.Order[i], panel.Order[best]);
  }
  return panel;
}

// How many figures were compared, how many lay exactly halfway, and how
// many a rounding of the real would have shown otherwise.
struct FigureCounts {
  int Figures = 0, Halfway = 0, RealsDiffer = 0, DeepPanels = 0;

  // The exact text of a figure, counted; the figure must show it.
  std::string Expect(const Figure& figure, const Fraction& exact, const std::string& what) {
    EXPECT_TRUE(exact.Known) << what;
    if (!exact.Known) return "?";
    const std::string wanted = Rounded(exact);
    EXPECT_EQ(FigureText(figure), wanted) << what;
    ++Figures;
    Halfway += IsHalfway(exact);
    RealsDiffer += TrimLeft(ScoreText(figure.Real)) != wanted;
    return wanted;
  }
};

// The figures of the lowest, highest and mean file score and the standard
// deviation of one option, exactly.
struct ExactSpread {
  Fraction Low, High, Mean, Variance;
};

inline ExactSpread SpreadOf(const Reference& reference, int option) {
  const int i = option - 1;
  ExactSpread spread;
  spread.Low = spread.High = reference.FileScores[0][i];
  spread.Mean = reference.Averages[i];
  Fraction squares;
  for (const std::vector<Fraction>& scores : reference.FileScores) {
    if (Less(scores[i], spread.Low)) spread.Low = scores[i];
    if (Less(spread.High, scores[i])) spread.High = scores[i];
    const Fraction deviation = scores[i] + Negated(reference.Averages[i]);
    squares = squares + deviation * deviation;
  }
  spread.Variance = squares * Fraction{1, static_cast<WholeNumber>(reference.FileScores.size()), true};
  return spread;
}

}  // namespace exact_reference
