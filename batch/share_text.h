// Shares of samples as the text and the page write them.
#pragma once

#include <cstdint>
#include <string>

// A share of `samples` samples in percent with one decimal, rounded half
// away from zero from the whole count it stands for: "88.2 %". A share
// that is not 0 but rounds to 0.0 is "<0.1 %", one short of all that
// rounds to 100.0 is ">99.9 %", so that "never" and "always" are meant.
std::string ShareText(double share, std::int64_t samples);

// The standard error of a share in percentage points, one decimal: "0.3";
// "<0.1" where it is not 0 but rounds to 0.0.
std::string ShareErrorText(double error);

// A share of first places with its standard error, as one figure:
// "48.2 % \u00b1 1.5"; a share of 0 or 1, which has no error, is "in no
// sample" or "in every sample".
std::string ShareWithErrorText(double share, double error, std::int64_t samples);

// A whole number with its thousands apart: "10,000".
std::string CountText(std::int64_t count);
