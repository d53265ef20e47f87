// Shares of samples as the text and the page write them.
#pragma once

#include <cstdint>
#include <string>

// A share of `samples` samples in percent with one decimal, rounded half
// away from zero from the whole count it stands for: "88.2 %". A share
// that is not 0 but rounds to 0.0 is "<0.1 %", one short of all that
// rounds to 100.0 is ">99.9 %", so that "never" and "always" are meant.
std::string ShareText(double share, std::int64_t samples);

// The standard error of a share in points of percent, one decimal: "0.3".
std::string ShareErrorText(double error);

// A whole number with its thousands apart: "10,000".
std::string CountText(std::int64_t count);
