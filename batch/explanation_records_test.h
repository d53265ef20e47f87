// Test support: explained rankings built by hand, for the writers of the
// explanation. The figures are consistent (parts add up to the scores, the
// ranking is sorted) but invented.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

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
    record.Ranking.push_back({k, k, score, {}});
    whole.Scores.push_back(score);
    low.Scores.push_back(score - 5);
    high.Scores.push_back(score + 5);
    low.Zeros.push_back(0);
    high.Zeros.push_back(0);
    record.Spread.push_back({k, score - 5, score + 5, score, 5});
  }
  if (options > 0) record.Contributions.push_back(whole);
  record.Files = {low, high};
  if (options > 1) {
    record.Separating = {"Whole"};
    record.Margin = 10;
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
  record.Contributions = {{{"Gain"}, 1, 80, {120, 40, -30}}, {{"Loss"}, 1, 20, {-4, 10, -10}}};
  record.Ranking = {{1, 1, 116, {}}, {2, 2, 50, {}}, {3, 3, -40, {}}};
  record.Files = {{"A.VAL", "A", {132, 50, -45}, 1, {0, 0, 2}, {"A.VAL: values above 100"}},
                  {"B.VAL", "B", {100, 50, -35}, 1, {0, 0, 0}, {}}};
  record.Separating = {"Gain"};
  record.Spread = {{1, 100, 132, 116, 16}, {2, 50, 50, 50, 0}, {3, -45, -35, -40, 5}};
  record.Margin = 66;
  record.LeftOut = {{"A.VAL", 1}, {"B.VAL", 1}};
  record.WeightChanges = {{{"Gain"}, 80, 10, 2}};
  return record;
}

// Four cars rated by three evaluators, shaped like the bundled example.
inline Explanation CarsRecord() {
  Explanation record;
  record.OptionNames = {"Aurora Compact", "Brisa Estate", "Corvan Hybrid", "Dalton SUV"};
  record.Ranking = {{1, 2, 81.6, {}}, {2, 3, 76.333333, {}}, {3, 1, 65.25, {}}, {4, 4, 59.333333, {}}};
  record.ContributionDepth = 2;
  record.Contributions = {
      {{"Costs"}, 1, 35, {29.31, 24.29, 27.54, 12.02}},
      {{"Costs", "Purchase price"}, 2, 50, {15.75, 11.96, 9.63, 4.38}},
      {{"Costs", "Running costs"}, 2, 50, {13.56, 12.33, 17.91, 7.64}},
      {{"Safety"}, 1, 25, {12.13, 23.58, 23.21, 17.08}},
      {{"Practicality"}, 1, 25, {10.1, 22.65, 16.29, 17.3}},
      {{"Practicality", "Space"}, 2, 55, {4.59, 13.04, 8.25, 11.92}},
      {{"Practicality", "Range per tank"}, 2, 45, {5.51, 9.61, 8.04, 5.38}},
      {{"Comfort"}, 1, 15, {13.71, 11.08, 9.293333, 12.933333}},
  };
  record.Files = {
      {"ANNA.VAL", "Anna", {64.9, 82.2, 76.6, 60.1}, 2, {0, 0, 0, 0}, {}},
      {"BORIS.VAL", "Boris", {64.3, 80.9, 76.4, 58.5}, 2, {0, 0, 0, 0}, {}},
      {"CLARA.VAL", "Clara", {66.55, 81.7, 76.0, 59.4}, 2, {0, 0, 0, 0}, {}},
  };
  record.Separating = {"Practicality"};
  record.Spread = {{1, 64.3, 66.55, 65.25, 0.95},
                   {2, 80.9, 82.2, 81.6, 0.54},
                   {3, 76.0, 76.6, 76.33, 0.25},
                   {4, 58.5, 60.1, 59.33, 0.66}};
  record.Margin = 5.266667;
  record.LeftOut = {{"ANNA.VAL", 2}, {"BORIS.VAL", 2}, {"CLARA.VAL", 2}};
  record.WeightChanges = {{{"Costs", "Running costs"}, 50, 96, 3}, {{"Safety"}, 25, 0, 3}};
  record.ValueChanges = {{"ANNA.VAL", {"Safety", "Crash test rating"}, 2, 95, 20, 3}};
  return record;
}
