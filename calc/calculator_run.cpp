#include "calc/calculator_run.h"

#include "calc/calculator_state.h"
#include "calc/ranking.h"
#include "calc/report.h"
#include "calc/scoring.h"
#include "console/keys.h"
#include "console/title_screen.h"
#include "console/weights_search.h"

int RunCalculator() {
  ShowTitleScreen();
  FindWeightsFile(Calc.Files);
  if (IsQuitKey()) return 0;
  PrepareScores(Loaded.TreeRoot);
  AccumulateValuesFiles();
  if (IsQuitKey()) return 0;
  RankOptions();
  ShowReport();
  return 0;
}
