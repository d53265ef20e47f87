/*
 * Turns the environment or the clock into a count of seconds, formats such a count in UTC for
 * readers and for JSON, and picks the heading's title, with a fixed one when the explanation has
 * none.
 */
#include "batch/run_heading.h"

#include <cstdlib>
#include <ctime>

#include "platform/file_name_text.h"

std::int64_t RunTimeNow() {
  const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
  if (fixed != nullptr && *fixed != '\0') {
    char* end = nullptr;
    // strtoll stops at the first character it cannot read, so `end` must reach the terminator:
    // "17x" falls back to the clock, as "-5" does.
    const long long seconds = std::strtoll(fixed, &end, 10);
    if (*end == '\0' && seconds >= 0) return seconds;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::string RunTimeText(std::int64_t seconds) {
  if (seconds < 0) return "";
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r gives null when the year does not fit std::tm.
  if (gmtime_r(&at, &parts) == nullptr) return "";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
  return text;
}

std::string RunTimeIso(std::int64_t seconds) {
  if (seconds < 0) return "";
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (gmtime_r(&at, &parts) == nullptr) return "";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

std::string TitleText(const Explanation& explanation) {
  return explanation.Title.empty() ? std::string("VORNCALC ranking") : NameInUtf8(explanation.Title);
}
