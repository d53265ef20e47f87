// How the first two options of the ranking stand, in the words the text and
// the page share.
#pragma once

#include <string>

#include "engine/explanation.h"

// The first two options' scores are exactly equal (the margin is not above
// 0), so the ranking's rule alone puts the first one ahead.
bool TiedExactly(const Explanation& explanation);

// The margin in points: "5.27 points", or "less than 0.01 points" for a
// margin above 0 that rounds to 0.00.
std::string MarginText(const Figure& margin);

// "A and B are tied at 81.60 points; A is ranked first." The names and the
// score come as the face writes them.
std::string TieSentence(const std::string& first, const std::string& second, const std::string& score);
