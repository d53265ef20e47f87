/*
 * Scores the current directory's values files by Calc.Plan, which must be made before, and leaves
 * their averages in Calc.Totals.
 */
#include "calc/accumulation.h"

#include "calc/calculator_state.h"
#include "console/keys.h"
#include "console/status_line.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "platform/run_error.h"

void AccumulateValuesFiles() {
  std::vector<Text> names;
  EndOnFailure(ListValuesFiles(AT_FDCWD, names));
  EndOnFailure(SumValuesFiles(Calc.Plan, names, Calc.Totals));
  if (Calc.Totals.ValuesFileCount == 0) {
    ShowPressAnyKey("No .VAL files found.");
    SetQuitKey();
    return;
  }
  // At least one file was summed here, so the file count is not zero.
  AverageScoreTotals(Calc.Plan, Calc.Totals);
}
