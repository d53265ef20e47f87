// Where the evaluators disagree: every cell (a leaf and an option) by what
// its spread could move the averaged score, the leaves nobody has rated,
// and the map of the spread leaf by option. Used inside the explanation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/analysis.h"
#include "engine/explanation.h"

// Leaves shown in the map of the spread; more make it a wall.
constexpr std::size_t SpreadMapRows = 40;

// Fills in Disagreement, SpreadMap, Unrated and UnratedFeature from the
// lowest and highest value of each cell the reading kept. The values of
// the cells on the agenda are read again from the files, a few bytes each.
void FindDisagreement(const Analysis& analysis, Explanation& explanation);

// The file furthest from the median of `values`, where its distance is more
// than three times the median absolute distance and no other file is as
// far; -1 where there is none. Exact: medians are kept doubled.
std::int32_t OutlierOf(const std::vector<std::int16_t>& values);

// The standard deviation of `values` (divided by their number) as the
// square root of the exact variance.
Figure ValuesDeviation(const std::vector<std::int16_t>& values);
