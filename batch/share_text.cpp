/*
 * Turns shares, errors and counts into the short strings a reader sees. ShareText works from the
 * whole count behind a share, and ShareWithErrorText joins its result to that of ShareErrorText
 * unless the share is exactly 0 or 1.
 */
#include "batch/share_text.h"

#include <cmath>
#include <cstdio>

std::string ShareText(double share, std::int64_t samples) {
  if (samples <= 0) return "-";
  // share = count / samples, correctly rounded, so the count comes back.
  const std::int64_t count = std::llround(share * static_cast<double>(samples));
  // Tenths of a percent: count x 1000 / samples, half away from zero.
  const __int128 tenths = (static_cast<__int128>(count) * 2000 + samples) / (2 * static_cast<__int128>(samples));
  if (tenths == 0 && count > 0) return "<0.1 %";
  if (tenths == 1000 && count < samples) return ">99.9 %";
  // 8815 of 10000 gives 17640000 / 20000 = 882 tenths, split into 88 and 2: "88.2 %".
  const long long whole = static_cast<long long>(tenths / 10), decimal = static_cast<long long>(tenths % 10);
  return std::to_string(whole) + "." + std::to_string(decimal) + " %";
}

std::string ShareErrorText(double error) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100 * error);
  if (error > 0 && std::string(text) == "0.0") return "<0.1";
  return text;
}

std::string ShareWithErrorText(double share, double error, std::int64_t samples) {
  if (samples > 0 && share == 0) return "in no sample";
  if (samples > 0 && share == 1) return "in every sample";
  return ShareText(share, samples) + " \u00b1 " + ShareErrorText(error);
}

std::string CountText(std::int64_t count) {
  std::string digits = std::to_string(count < 0 ? -count : count), out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes in where a multiple of three digits is left: in 10000 at k = 2, with three to
    // go.
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return count < 0 ? "-" + out : out;
}
