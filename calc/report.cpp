#include "calc/report.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "calc/calculator_state.h"
#include "calc/scoring.h"
#include "console/status_line.h"
#include "model/text.h"
#include "platform/screen.h"
#include "platform/terminal.h"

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
  const char decimals[4] = {'.', static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10), '\0'};
  std::string text = negative ? "-" : "";
  text.append(DecimalText(magnitude / 100));
  text.append(decimals);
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

Text ScoreText(double score, const ExactScore& exact) {
  WholeNumber hundredths = 0;
  const std::string text =
      RoundedHundredths(exact, hundredths) ? HundredthsText(hundredths) : RealText(score);
  return Filled(text, ScoreWidth, ' ');
}

std::string ReportLine(const Text& name, double score, const ExactScore& exact) {
  return Spaces(4) + PadRight(name, 24, '.') + Filled(TrimLeft(ScoreText(score, exact)), ScoreWidth, '.');
}

namespace {

// Rows a line takes when written from column 1; a line that fills its last
// row exactly ends there, and the next one starts on the row below.
int RowsOf(const std::string& line) {
  return std::max<int>(1, (static_cast<int>(line.size()) + ScreenColumns - 1) / ScreenColumns);
}

// The text written whole from column 1, then the cursor to the start of the
// next row, unless the write has just wrapped there.
void WriteWholeLine(const std::string& line) {
  WriteText(line);
  if (CursorColumn() != 1) WriteLineBreak();
}

}  // namespace

void ShowReport() {
  std::vector<std::string> lines;
  int rows = 0;
  for (int k = 1; k <= Loaded.OptionCount; ++k) {
    const int option = Calc.RankOrder[k];
    lines.push_back(
        ReportLine(Calc.Files.OptionNames[option], Calc.ScoreTotals[k], ExactAverage(option)));
    rows += RowsOf(lines.back());
  }
  const bool emptyRowsFit = rows + static_cast<int>(lines.size()) <= ScreenRows - 1;
  ClearScreen();
  for (const std::string& line : lines) {
    WriteWholeLine(line);
    if (emptyRowsFit) WriteLineBreak();
  }
  LeaveCursorAt(CursorColumn(), CursorRow());
  ShowPressAnyKey("");
}
