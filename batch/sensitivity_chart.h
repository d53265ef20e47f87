// The page's section on weights moved within their groups: a small plot per
// feature down to --depth, one line per option, the weight now and the
// point where the winner changes marked, in inline SVG.
#pragma once

#include <string>

#include "engine/explanation.h"

// Empty with fewer than two options.
std::string SensitivitySection(const Explanation& explanation);

// The section's rules for the page's style sheet.
extern const char* const SensitivityStyle;

// The colour of option `option` (from 1) in the plots and their legend.
const char* OptionColour(int option);
