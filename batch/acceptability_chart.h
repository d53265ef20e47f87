// The page's section on rank acceptability: for each model one bar per
// option split by its shares of the ranks (first place darkest), with its
// share of first places written beside it, in inline SVG.
#pragma once

#include <string>

#include "engine/explanation.h"

// Empty without samples.
std::string AcceptabilitySection(const Explanation& explanation);

// The section's rules for the page's style sheet.
extern const char* const AcceptabilityStyle;
