// The explanation of a ranking as text for a terminal: the ranking, the
// files, the contributions, the spread and the robustness, top to bottom,
// every line at most 80 columns. In UTF-8, the files' names and texts shown
// as the glyphs the screen shows for their bytes.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

std::string FormatExplanationText(const Explanation& explanation);
