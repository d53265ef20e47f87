// The explanation of a ranking as text for a terminal: the ranking, the
// files, the contributions, the spread and the robustness, top to bottom,
// every line at most 80 columns. In UTF-8, the files' names and texts shown
// as the glyphs the screen shows for their bytes.
#pragma once

#include <string>
#include <vector>

#include "calc/explanation.h"

std::string FormatExplanationText(const Explanation& explanation);

// Splits a text of code page 437 at blanks into lines of at most `width`
// columns; the lines after the first begin with `indent` blanks. A word
// longer than a line is cut where the line ends.
std::vector<std::string> WrapText(const std::string& text, int width, int indent);
