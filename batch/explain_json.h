// The explanation of a ranking as one JSON object, for scripts. Names and
// texts in UTF-8, as the glyphs the screen shows for their bytes; every
// list of scores in option order; numbers unrounded (null where not
// finite), but for the ranking's scores, which carry the report's two
// decimals.
#pragma once

#include <cstdio>
#include <string>

#include "engine/explanation.h"

// The object with a final line break; empty when it cannot be formed (the
// memory for it ran out).
std::string FormatExplanationJson(const Explanation& explanation);

// The same object written to `out` piece by piece as it is formed, so that
// a long one never stands whole in memory: 0, or 1 with a message on `err`
// when it cannot be written (or the memory runs out; what was written then
// stays written).
int WriteExplanationJson(const Explanation& explanation, std::FILE* out, std::FILE* err);
