// The text's section on rank acceptability: how often each option comes
// first, and in the first two, when the weights or the files are drawn
// again.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

// Lines in UTF-8 of at most `width` columns; none without samples.
std::vector<std::string> AcceptabilityText(const Explanation& explanation, int width);

// What a model draws, for a sentence: "with the weights drawn at random,
// each group's sum kept". In UTF-8.
std::string ModelDescription(const RankAcceptability& model);
