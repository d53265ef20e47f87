// Comparing products of 128-bit whole numbers, which may need 256 bits:
// what ordering fractions with large numerators and denominators takes.
#pragma once

#include "engine/exact_score.h"

// The sign of a x b - c x d: -1, 0 or 1.
int CompareProducts(WholeNumber a, WholeNumber b, WholeNumber c, WholeNumber d);
