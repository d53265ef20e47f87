#include "engine/score_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "model/text.h"

namespace {

constexpr int ScoreWidth = 6;

// A value lies exactly halfway between two hundredths only when it is an odd
// multiple of 1/8 (the halves of hundredths that a binary number can hold);
// multiplying by 8 is exact.
bool IsExactHalfHundredth(double value) {
  const double eighths = value * 8;
  return std::fabs(value) < 0x1p40 && eighths == std::trunc(eighths) &&
         std::fmod(eighths, 2) != 0;
}

std::string HundredthsText(WholeNumber hundredths) {
  const bool negative = hundredths < 0;
  const WholeNumber magnitude = negative ? -hundredths : hundredths;
  const int cents = static_cast<int>(magnitude % 100);
  const char decimals[3] = {'.', static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10)};
  if (magnitude <= INT64_MAX) {
    // The common case in one buffer: sign, whole part, decimals.
    char text[24];
    char* end = text;
    if (negative) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, static_cast<std::int64_t>(magnitude / 100)).ptr;
    return std::string(text, end).append(decimals, sizeof decimals);
  }
  std::string text = negative ? "-" : "";
  text.append(DecimalText(magnitude / 100));
  text.append(decimals, sizeof decimals);
  return text;
}

// A double has at most 309 integer digits, so the text fits.
std::string RealText(double score) {
  if (std::isnan(score)) return "nan";
  if (std::isinf(score)) return score < 0 ? "-inf" : "inf";
  char text[400];
  if (IsExactHalfHundredth(score)) {
    // |score| x 100 is exact here and ends in .5; away from zero.
    const long long hundredths = static_cast<long long>(std::fabs(score) * 100) + 1;
    std::snprintf(text, sizeof text, "%s%lld.%02lld", score < 0 ? "-" : "", hundredths / 100,
                  hundredths % 100);
  } else {
    std::snprintf(text, sizeof text, "%.2f", score);
  }
  return text;
}

std::string Filled(const std::string& text, int width, char fill) {
  const int missing = width - static_cast<int>(text.size());
  return missing > 0 ? std::string(static_cast<std::size_t>(missing), fill) + text : text;
}

}  // namespace

std::string ScoreDigits(double score, const ExactScore& exact) {
  WholeNumber hundredths = 0;
  return RoundedHundredths(exact, hundredths) ? HundredthsText(hundredths) : RealText(score);
}

Text ScoreText(double score, const ExactScore& exact) { return Filled(ScoreDigits(score, exact), ScoreWidth, ' '); }

std::string ReportLine(const Text& name, double score, const ExactScore& exact) {
  return Spaces(4) + PadRight(name, 24, '.') + Filled(TrimLeft(ScoreText(score, exact)), ScoreWidth, '.');
}
