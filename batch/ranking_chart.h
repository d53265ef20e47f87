// The ranking section of the report page: a bar per option, split by the
// top-level features' contributions, with one dot per values file.
#pragma once

#include <string>

#include "engine/explanation.h"

std::string RankingSection(const Explanation& explanation);
