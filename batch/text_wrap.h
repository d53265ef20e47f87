// Text for a terminal of 80 columns.
#pragma once

#include <string>
#include <vector>

// Splits a text of code page 437 at blanks into lines of at most `width`
// columns; the lines after the first begin with `indent` blanks. A word
// longer than a line is cut where the line ends.
std::vector<std::string> WrapText(const std::string& text, int width, int indent);
