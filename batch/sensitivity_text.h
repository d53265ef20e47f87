// The text's weight analysis: one table, a row per feature, that gives side
// by side the nearest whole weight that changes the winner with the other
// weights as they are (alone), and the weight at which the winner changes
// when the feature's group is rescaled around it (within its group).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/explanation.h"

// One feature of the joined table: either change may be missing.
struct WeightRow {
  std::int32_t Feature = 0;
  std::int16_t Weight = 0;
  const WeightChange* Alone = nullptr;
  const WeightSensitivity* Group = nullptr;
  double Distance = 0;  // the nearer of the two changes from the weight now
};

// Every feature with a change of either kind, the nearest change first
// (then in pre-order).
std::vector<WeightRow> JoinedWeightRows(const Explanation& explanation);

// The rows the text and the page list; JSON has every change of both kinds.
constexpr std::size_t WeightRowsShown = 15;

// "below 14.18" or "above 66.08": where the winner changes within the group.
std::string GroupFlipText(const Explanation& explanation, const WeightSensitivity& entry);

// Lines in UTF-8 of at most `width` columns; none with fewer than two
// options.
std::vector<std::string> SensitivityText(const Explanation& explanation, int width);
