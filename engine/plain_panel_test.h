// Test support for the sensitivity and the sampling: small random panels
// and a plain recursive scorer over them that takes any weight for any
// feature, in doubles or in exact fractions, written apart from the engine.
#pragma once

#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/portable_random.h"
#include "testing/weights_writer.h"

struct PlainNode {
  std::string Name;
  int Weight = 0;
  std::vector<PlainNode> Children;
};

struct PlainPanel {
  int Options = 2;
  std::vector<PlainNode> Top;
  std::vector<std::vector<std::int16_t>> Files;  // leaf by leaf in pre-order, option 1 first
};

// A fraction of whole numbers in lowest terms, its denominator above 0; a
// step that would leave 128 bits fails the test.
struct Fraction {
  __int128 Numerator = 0, Denominator = 1;

  Fraction(__int128 whole = 0) : Numerator(whole) {}
  Fraction(__int128 numerator, __int128 denominator) : Numerator(numerator), Denominator(denominator) {
    if (Denominator < 0) Numerator = -Numerator, Denominator = -Denominator;
    __int128 a = Numerator < 0 ? -Numerator : Numerator, b = Denominator;
    while (b != 0) a %= b, std::swap(a, b);
    if (a > 1) Numerator /= a, Denominator /= a;
  }
  static __int128 Times(__int128 a, __int128 b) {
    __int128 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) ADD_FAILURE() << "a fraction left 128 bits";
    return product;
  }
  friend Fraction operator+(Fraction a, Fraction b) {
    return {Times(a.Numerator, b.Denominator) + Times(b.Numerator, a.Denominator), Times(a.Denominator, b.Denominator)};
  }
  friend Fraction operator-(Fraction a, Fraction b) { return a + Fraction(-b.Numerator, b.Denominator); }
  friend Fraction operator*(Fraction a, Fraction b) {
    return {Times(a.Numerator, b.Numerator), Times(a.Denominator, b.Denominator)};
  }
  friend Fraction operator/(Fraction a, Fraction b) {
    return {Times(a.Numerator, b.Denominator), Times(a.Denominator, b.Numerator)};
  }
  friend bool operator<(Fraction a, Fraction b) {
    return Times(a.Numerator, b.Denominator) < Times(b.Numerator, a.Denominator);
  }
  friend bool operator>(Fraction a, Fraction b) { return b < a; }
  friend bool operator==(Fraction a, Fraction b) {
    return a.Numerator == b.Numerator && a.Denominator == b.Denominator;
  }
  double Real() const { return static_cast<double>(Numerator) / static_cast<double>(Denominator); }
};

// The options' averaged scores with the weight of each node given by
// weightOf(node): a leaf adds weight x value / 100, an inner node weight x
// its children's sum / 100.
template <typename Number, typename WeightOf>
Number PlainSum(const std::vector<PlainNode>& list, const std::vector<std::int16_t>& values, int option,
                int options, int& leaf, const WeightOf& weightOf) {
  Number sum = 0;
  for (const PlainNode& node : list) {
    const Number inner = node.Children.empty()
                             ? Number(values[static_cast<std::size_t>(leaf++ * options + option)])
                             : PlainSum<Number>(node.Children, values, option, options, leaf, weightOf);
    sum = sum + weightOf(node) * inner / Number(100);
  }
  return sum;
}

template <typename Number, typename WeightOf>
std::vector<Number> PlainScores(const PlainPanel& panel, const WeightOf& weightOf) {
  std::vector<Number> scores;
  for (int option = 0; option < panel.Options; ++option) {
    Number total = 0;
    for (const std::vector<std::int16_t>& values : panel.Files) {
      int leaf = 0;
      total = total + PlainSum<Number>(panel.Top, values, option, panel.Options, leaf, weightOf);
    }
    scores.push_back(total / Number(static_cast<int>(panel.Files.size())));
  }
  return scores;
}

// The first option with the highest score, as the ranking takes it.
template <typename Number>
int PlainWinner(const std::vector<Number>& scores) {
  int best = 0;
  for (int o = 1; o < static_cast<int>(scores.size()); ++o) {
    if (scores[o] > scores[best]) best = o;
  }
  return best + 1;
}

inline int PlainLeafCount(const std::vector<PlainNode>& list) {
  int count = 0;
  for (const PlainNode& node : list) count += node.Children.empty() ? 1 : PlainLeafCount(node.Children);
  return count;
}

// Sibling lists of 1 to 4 features down to `depth` levels; now and then a
// list with a negative weight or with weights that add up to 0. `coarse`
// panels use few distinct values and weights, so that ties are common.
inline void AddPlainNodes(std::vector<PlainNode>& list, std::mt19937& random, int depth, int maxDepth,
                          bool coarse, int& made) {
  const int count = DrawBetween<int>(random, 1, 4);
  const int kind = DrawBetween<int>(random, 0, 9);  // 0: a negative weight, 1: all 0
  for (int k = 0; k < count; ++k) {
    PlainNode node;
    node.Name = "F" + std::to_string(++made);
    node.Weight = coarse ? 25 * DrawBetween<int>(random, 0, 4)
                         : DrawBetween<int>(random, 0, 100);
    if (kind == 0 && k == count - 1) node.Weight = -20;
    if (kind == 1) node.Weight = 0;
    if (depth < maxDepth && DrawBetween<int>(random, 0, 2) == 0) {
      AddPlainNodes(node.Children, random, depth + 1, maxDepth, coarse, made);
    }
    list.push_back(std::move(node));
  }
}

inline PlainPanel MakePlainPanel(std::mt19937& random, int options, int files, int maxDepth, bool coarse) {
  PlainPanel panel;
  panel.Options = options;
  int made = 0;
  while (made < 3) {
    panel.Top.clear();
    made = 0;
    AddPlainNodes(panel.Top, random, 1, maxDepth, coarse, made);
  }
  const int cells = PlainLeafCount(panel.Top) * options;
  for (int f = 0; f < files; ++f) {
    std::vector<std::int16_t> values;
    for (int c = 0; c < cells; ++c) {
      values.push_back(static_cast<std::int16_t>(coarse ? 50 * DrawBetween<int>(random, 0, 2)
                                                        : DrawBetween<int>(random, 0, 100)));
    }
    panel.Files.push_back(values);
  }
  return panel;
}

inline WeightsFixtureNode FixtureNode(const PlainNode& node) {
  WeightsFixtureNode out{node.Name, "", static_cast<std::int16_t>(node.Weight), {}, {}};
  for (const PlainNode& child : node.Children) out.Children.push_back(FixtureNode(child));
  return out;
}

// PANEL.WGT and V1.VAL, V2.VAL, ... in the current directory.
inline void WritePlainPanel(const PlainPanel& panel) {
  WeightsFixture fixture;
  for (int i = 0; i < panel.Options; ++i) fixture.Options.push_back(std::string(1, static_cast<char>('A' + i)));
  for (const PlainNode& node : panel.Top) fixture.Features.push_back(FixtureNode(node));
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(fixture));
  for (std::size_t f = 0; f < panel.Files.size(); ++f) {
    WriteFileBytes("V" + std::to_string(f + 1) + ".VAL", ValuesFileBytes("Juror", panel.Files[f]));
  }
}

// The node named `name` and the list it stands in.
inline bool FindPlainNode(std::vector<PlainNode>& list, const std::string& name, PlainNode*& node,
                          std::vector<PlainNode>*& siblings) {
  for (PlainNode& candidate : list) {
    if (candidate.Name == name) {
      node = &candidate;
      siblings = &list;
      return true;
    }
    if (FindPlainNode(candidate.Children, name, node, siblings)) return true;
  }
  return false;
}
