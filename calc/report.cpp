#include "calc/report.h"

#include <cmath>
#include <cstdio>

#include "calc/calculator_state.h"
#include "console/status_line.h"
#include "model/text.h"
#include "platform/screen.h"

namespace {

// A value lies exactly halfway between two hundredths only when it is an odd
// multiple of 1/8 (the halves of hundredths that a binary number can hold);
// multiplying by 8 is exact.
bool IsExactHalfHundredth(double value) {
  const double eighths = value * 8;
  return std::fabs(value) < 0x1p40 && eighths == std::trunc(eighths) &&
         std::fmod(eighths, 2) != 0;
}

}  // namespace

Text ScoreText(double score) {
  char text[400];
  if (IsExactHalfHundredth(score)) {
    // |score| x 100 is exact here and ends in .5; away from zero.
    const long long hundredths = static_cast<long long>(std::fabs(score) * 100) + 1;
    std::snprintf(text, sizeof text, "%s%lld.%02lld", score < 0 ? "-" : "", hundredths / 100,
                  hundredths % 100);
    return PadLeft(text, 6, ' ');
  }
  std::snprintf(text, sizeof text, "%6.2f", score);
  return CutText(text);
}

std::string ReportLine(const Text& name, double score) {
  return Spaces(4) + PadRight(name, 24, '.') + PadLeft(TrimLeft(ScoreText(score)), 6, '.');
}

void ShowReport() {
  ClearScreen();
  for (int k = 1; k <= Loaded.OptionCount; ++k) {
    const int row = 2 * k - 1;
    MoveCursor(1, row);
    WriteTextClipped(ReportLine(Calc.Files.OptionNames[Calc.RankOrder[k]], Calc.ScoreTotals[k]));
    MoveCursor(1, row + 2);
  }
  ShowPressAnyKey("");
}
