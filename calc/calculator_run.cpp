/*
 * Takes the calculator from title to report through Calc: the loaded tree gives the plan, plan and
 * values files give the totals, and these the ranking.
 */
#include "calc/calculator_run.h"

#include "calc/accumulation.h"
#include "calc/calculator_state.h"
#include "calc/report.h"
#include "console/interrupted_saves.h"
#include "console/keys.h"
#include "console/title_screen.h"
#include "console/weights_search.h"
#include "engine/ranking.h"
#include "engine/scoring.h"
#include "platform/terminal.h"

int RunCalculator() {
  ShowTitleScreen();
  UndoInterruptedSaves();
  if (!FinishMigrationsOnScreen()) return 0;
  FindWeightsFile(Calc.Files);
  // Looked at only after the search, so Alt-Q at the title still loads the weights or shows that
  // there are none.
  if (IsQuitKey()) return 0;
  Calc.Plan = MakeScoringPlan(Loaded.TreeRoot, Loaded.OptionCount);
  AccumulateValuesFiles();
  if (IsQuitKey()) return 0;
  Calc.Ranking = RankOptions(Calc.Plan, Calc.Totals);
  ShowReport();
  return 0;
}

int RunCalculatorOnTerminal(std::FILE* err) {
  if (!StandardStreamsAreTerminals()) {
    std::fputs("vorncalc: the screen needs a terminal on standard input and output; "
               "use vorncalc --report for a pipe or a file\n", err);
    return 1;
  }
  StartTerminal();
  return RunCalculator();
}
