// The warnings about an outline that reads well but is probably not what
// was meant. --strict turns them into errors.
#pragma once

#include "weights/outline.h"

// Weights under a parent (or at the top) that do not add up to 100, negative
// weights, two siblings of one name, no options, no features, and texts that
// change the readers' option count.
void CheckOutline(const Outline& outline, OutlineReport& report);
