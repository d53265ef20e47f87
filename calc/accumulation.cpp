/*
 * The file count is tested before averaging, so AverageScoreTotals runs only when at least one
 * file was summed.
 */
#include "calc/accumulation.h"

#include "console/keys.h"
#include "console/status_line.h"
#include "engine/calculator_state.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"

void AccumulateValuesFiles() {
  SumValuesFiles();
  if (Calc.ValuesFileCount == 0) {
    ShowPressAnyKey("No .VAL files found.");
    SetQuitKey();
    return;
  }
  AverageScoreTotals();
}
