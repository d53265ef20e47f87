#include "calc/report.h"

#include <string>
#include <vector>

#include "calc/calculator_state.h"
#include "console/status_line.h"
#include "engine/score_text.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "platform/screen.h"
#include "platform/terminal.h"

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
    const int option = Calc.Ranking.Order[k];
    lines.push_back(ReportLine(Calc.Files.OptionNames[option], Calc.Ranking.Scores[k],
                               ExactAverage(Calc.Plan, Calc.Totals, option)));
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
