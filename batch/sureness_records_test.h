// Test support: the sensitivity and the rank acceptability of an explained
// ranking, built by hand on the cars of explanation_records_test.h.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "batch/explanation_records_test.h"

// Brisa Estate wins; Costs flips to Aurora Compact at 271000/4101 (66.08),
// Comfort to Dalton SUV at 2.675 exactly (107/40, which a double holds as
// 2.67499...); Safety never flips. Two models of 10,000 samples.
inline Explanation SureCarsRecord() {
  Explanation e = CarsRecord();
  e.SensitivityBase = {65.25, 81.6, 76.33, 59.33};
  // Per entry the slopes of the four options' lines, in points per point of weight.
  const std::vector<std::vector<double>> slopes = {
      {0.31, -0.21, -0.104, -0.44}, {0.05, 0.01, -0.2, -0.08}, {-0.3, 0.1, 0.2, 0.1}, {0.5, -1.1, 0.4, 1.4}};
  const WeightSensitivity costs{.Feature = 0, .Weight = 35, .Flips = true, .FlipAbove = true, .FlipWinner = 1,
                                .FlipFraction = 0, .Sum = 100, .FlipWeight = 271000.0 / 4101};
  const WeightSensitivity price{.Feature = 1, .Weight = 50, .Sum = 100};
  const WeightSensitivity safety{.Feature = 3, .Weight = 25, .Sum = 100};
  const WeightSensitivity comfort{.Feature = 8, .Weight = 15, .Flips = true, .FlipWinner = 4, .FlipFraction = 1,
                                  .Sum = 100, .FlipWeight = 2.675};
  e.Sensitivity.assign({costs, price, safety, comfort});
  e.FlipFractions = {{true, 271000, 4101}, {true, 107, 40}};
  for (const std::vector<double>& entry : slopes) e.SensitivitySlopes.insert(e.SensitivitySlopes.end(), entry.begin(), entry.end());
  e.NearestFlips = {3, 0};
  RankAcceptability weights{SamplingModel::Weights, 10000, 1, 0, {}, {}, {}};
  weights.Shares = {{0.0426, 0.0555, 0.3068, 0.5951}, {0.8815, 0.1067, 0.0118, 0}, {0.0678, 0.7243, 0.2079, 0},
                    {0.0081, 0.1135, 0.4735, 0.4049}};
  RankAcceptability near{SamplingModel::Near, 10000, 1, 2.5, {}, {}, {}};
  near.Shares = {{0, 0.0001, 0.9235, 0.0764}, {0.9999, 0.0001, 0, 0}, {0.0001, 0.9998, 0.0001, 0}, {0, 0, 0.0764, 0.9236}};
  for (RankAcceptability* model : {&weights, &near}) {
    for (const std::vector<double>& shares : model->Shares) {
      model->FirstError.push_back(std::sqrt(shares[0] * (1 - shares[0]) / 10000));
      model->Pairwise.push_back({0.5, 0.5, 0.5, 0.5});
    }
  }
  e.Acceptability = {weights, near};
  return e;
}
