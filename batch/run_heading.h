// What heads the text and the page: the title (the weights file's name) and
// the date and time of the run, which SOURCE_DATE_EPOCH fixes for tests and
// for pages compared byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "engine/explanation.h"

// Seconds since 1970 (UTC): SOURCE_DATE_EPOCH where it holds a whole number
// of them, the clock otherwise.
std::int64_t RunTimeNow();

// "2027-01-04 17:46 UTC"; empty for an unknown time.
std::string RunTimeText(std::int64_t seconds);

// "2027-01-04T17:46:05Z", for JSON; empty for an unknown time.
std::string RunTimeIso(std::int64_t seconds);

// The title in UTF-8: the weights file's name, as the file system gives it.
std::string TitleText(const Explanation& explanation);
