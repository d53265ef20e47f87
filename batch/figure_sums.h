// How the figures that the text and the page show go together: the
// sentence on the feature that separates the first two options, and whether
// the rounded parts of the contributions add up to their rounded totals.
#pragma once

#include <string>

#include "engine/explanation.h"

// The weight changes the text and the page list, the smallest first; JSON
// has them all. A list of every feature would make the page of a deep tree
// grow with the square of its depth.
constexpr std::size_t WeightChangesShown = 15;

// The separating feature's lead of the first option over the second, and
// what the other top-level features add to it (below 0: give back).
struct Separation {
  bool Known = false;  // a separating feature and two options
  Figure Lead;
  Figure Others;       // the margin less Lead
  bool OthersExist = false;
};
Separation SeparationOf(const Explanation& explanation);

// "Experience gives José 8.80 points more than Priya; the other features
// give back 6.78, leaving 2.02." with the names as the face writes them.
std::string SeparationSentence(const Explanation& explanation, const Separation& separation,
                               const std::string& feature, const std::string& first,
                               const std::string& second);

// True when every shown total is the sum of its shown parts: under each
// feature its parts, the top level under the scores, the separating
// sentence and, with `leads`, each row's first-minus-second figure.
bool RoundedPartsAddUp(const Explanation& explanation, bool leads);

// The note under a table whose rounded parts do not add up.
extern const char* const RoundingNote;
