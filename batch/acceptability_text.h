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

// The options that come first in the most samples of a model, in the order
// of the ranking (more than one where their counts tie).
std::vector<int> MostOftenFirst(const Explanation& explanation, const RankAcceptability& model);

// "A", "A and B", "A, B and C".
std::string JoinedNames(const std::vector<std::string>& names);

// What a model's samples found: the option that comes first most often
// with its share, and the ranking's winner where that is another option.
// `names` are the options' names as the face writes them (option order),
// `description` the model's as ModelDescription gives it, for the face.
std::string FirstPlaceSentence(const Explanation& explanation, const RankAcceptability& model,
                               const std::vector<std::string>& names, const std::string& description);

// Why every sample of a model ranks as the ranking does; empty where the
// samples vary.
std::string FixedSamplesSentence(const RankAcceptability& model);
