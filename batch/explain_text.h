// The explanation of a ranking as text for a terminal: the title, the
// verdict, the ranking and where the files disagree first, then the files,
// the contributions, the spread, the robustness, the weight changes and the
// samples under their headings, top to bottom,
// every line at most 80 columns. In UTF-8, the files' names and texts shown
// as the glyphs the screen shows for their bytes.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

// With `brief`, the heading, the verdict, the ranking, the agenda of the
// cells where the files disagree and the list of files only.
std::string FormatExplanationText(const Explanation& explanation, bool brief = false);
