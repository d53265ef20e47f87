// Test support: explained rankings built by hand, for the writers of the
// explanation. The figures are consistent (parts add up to the scores, the
// ranking is sorted) but invented.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

// Figures without their fractions, as invented records have them.
inline std::vector<Figure> Reals(std::initializer_list<double> values) {
  std::vector<Figure> figures;
  for (double value : values) figures.push_back(Figure(value));
  return figures;
}
inline OptionSpread SpreadOf(int option, double min, double max, double mean, double sd) {
  OptionSpread spread{option, Figure(min), Figure(max), Figure(mean), Figure(sd)};
  spread.StandardDeviation.Root = true;
  return spread;
}

// `options` options named "O1", "O2", ... ranked in option order with
// scores 90, 80, 70, ...; one top-level feature "Whole" (weight 100) that
// carries the whole score; two values files 5 points either side of the
// average.
inline Explanation RankedOptionsRecord(int options) {
  Explanation record;
  Contribution whole{{"Whole"}, 1, 100, {}};
  FileExplanation low{"LOW.VAL", "Low", {}, 1, {}, {}};
  FileExplanation high{"HIGH.VAL", "High", {}, 1, {}, {}};
  for (int k = 1; k <= options; ++k) {
    const double score = 100 - 10 * k;
    record.OptionNames.push_back("O" + std::to_string(k));
    record.Ranking.push_back({k, k, Figure(score)});
    whole.Scores.push_back(Figure(score));
    low.Scores.push_back(Figure(score - 5));
    high.Scores.push_back(Figure(score + 5));
    low.Zeros.push_back(0);
    high.Zeros.push_back(0);
    record.Spread.push_back(SpreadOf(k, score - 5, score + 5, score, 5));
  }
  if (options > 0) record.Contributions.push_back(whole);
  record.Files = {low, high};
  if (options > 1) {
    record.Separating = {"Whole"};
    record.Margin = Figure(10);
    record.LeftOut = {{"LOW.VAL", 1}, {"HIGH.VAL", 1}};
  }
  return record;
}

// Three options over two features, the second of which pulls option 3 below
// zero; option 1 scores above 100 in one file.
//   Gain (weight 80):  120, 40, -30   Loss (weight 20): -4, 10, -10
inline Explanation OutOfRangeRecord() {
  Explanation record;
  record.OptionNames = {"Over", "Middle", "Under"};
  record.Contributions = {{{"Gain"}, 1, 80, Reals({120, 40, -30})},
                          {{"Loss"}, 1, 20, Reals({-4, 10, -10})}};
  record.Ranking = {{1, 1, Figure(116)}, {2, 2, Figure(50)}, {3, 3, Figure(-40)}};
  record.Files = {{"A.VAL", "A", Reals({132, 50, -45}), 1, {0, 0, 2}, {"A.VAL: values above 100"}},
                  {"B.VAL", "B", Reals({100, 50, -35}), 1, {0, 0, 0}, {}}};
  record.Separating = {"Gain"};
  record.Spread = {SpreadOf(1, 100, 132, 116, 16), SpreadOf(2, 50, 50, 50, 0),
                   SpreadOf(3, -45, -35, -40, 5)};
  record.Margin = Figure(66);
  record.LeftOut = {{"A.VAL", 1}, {"B.VAL", 1}};
  record.Features = {{"Gain", -1, 1}, {"Loss", -1, 1}};
  record.WeightChanges = {{0, 80, 10, 2}};
  return record;
}

// Four cars rated by three evaluators, shaped like the bundled example.
inline Explanation CarsRecord() {
  Explanation record;
  record.OptionNames = {"Aurora Compact", "Brisa Estate", "Corvan Hybrid", "Dalton SUV"};
  record.Ranking = {{1, 2, Figure(81.6)}, {2, 3, Figure(76.333333)}, {3, 1, Figure(65.25)},
                    {4, 4, Figure(59.333333)}};
  record.ContributionDepth = 2;
  record.Contributions = {
      {{"Costs"}, 1, 35, Reals({29.31, 24.29, 27.54, 12.02})},
      {{"Costs", "Purchase price"}, 2, 50, Reals({15.75, 11.96, 9.63, 4.38})},
      {{"Costs", "Running costs"}, 2, 50, Reals({13.56, 12.33, 17.91, 7.64})},
      {{"Safety"}, 1, 25, Reals({12.13, 23.58, 23.21, 17.08})},
      {{"Practicality"}, 1, 25, Reals({10.1, 22.65, 16.29, 17.3})},
      {{"Practicality", "Space"}, 2, 55, Reals({4.59, 13.04, 8.25, 11.92})},
      {{"Practicality", "Range per tank"}, 2, 45, Reals({5.51, 9.61, 8.04, 5.38})},
      {{"Comfort"}, 1, 15, Reals({13.71, 11.08, 9.293333, 12.933333})},
  };
  record.Files = {
      {"ANNA.VAL", "Anna", Reals({64.9, 82.2, 76.6, 60.1}), 2, {0, 0, 0, 0}, {}},
      {"BORIS.VAL", "Boris", Reals({64.3, 80.9, 76.4, 58.5}), 2, {0, 0, 0, 0}, {}},
      {"CLARA.VAL", "Clara", Reals({66.55, 81.7, 76.0, 59.4}), 2, {0, 0, 0, 0}, {}},
  };
  record.Separating = {"Practicality"};
  record.Spread = {SpreadOf(1, 64.3, 66.55, 65.25, 0.95), SpreadOf(2, 80.9, 82.2, 81.6, 0.54),
                   SpreadOf(3, 76.0, 76.6, 76.33, 0.25), SpreadOf(4, 58.5, 60.1, 59.33, 0.66)};
  record.Margin = Figure(5.266667);
  record.LeftOut = {{"ANNA.VAL", 2}, {"BORIS.VAL", 2}, {"CLARA.VAL", 2}};
  record.Features = {{"Costs", -1, 1},        {"Purchase price", 0, 2}, {"Running costs", 0, 2},
                     {"Safety", -1, 1},       {"Crash test rating", 3, 2}, {"Practicality", -1, 1},
                     {"Space", 5, 2},         {"Range per tank", 5, 2},    {"Comfort", -1, 1}};
  record.WeightChanges = {{2, 50, 96, 3}, {3, 25, 0, 3}};  // Costs > Running costs, Safety
  record.ValueChanges = {{"ANNA.VAL", 4, 2, 95, 20, 3}};   // Safety > Crash test rating
  return record;
}
