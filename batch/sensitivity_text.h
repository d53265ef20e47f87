// The text's section on weights moved within their groups: where one
// weight, its siblings rescaled, would change the winner.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

// Lines in UTF-8 of at most `width` columns; none with fewer than two
// options.
std::vector<std::string> SensitivityText(const Explanation& explanation, int width);
