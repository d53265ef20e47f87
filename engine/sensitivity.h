// One-way sensitivity: each feature's weight moved from 0 to the sum of its
// group of siblings, the siblings rescaled to keep that sum, and where along
// that line the winner changes.
#pragma once

#include "engine/analysis.h"
#include "engine/explanation.h"
#include "engine/sibling_groups.h"

// Every feature of a rescalable group whose weight lies below the group's
// sum, in pre-order, with its scores at both ends and its nearest flip,
// into explanation.Sensitivity, its lines and NearestFlips (the
// entries that flip, nearest flip first), which name the features of
// explanation.Features. Where the whole numbers behind the scores fit 128
// bits, the crossings are exact fractions and a tie is broken as the
// ranking breaks it; elsewhere they are computed in doubles. With
// `lineEnds`, also the exact ends of the lines the page draws. Needs
// FormLines.
void ExplainSensitivity(const Analysis& analysis, const SiblingGroups& groups, Explanation& explanation,
                        bool lineEnds = true);
