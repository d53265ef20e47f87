// The calculator screen's program-wide state: the one instance of the
// records the screen passes into the engine.
#pragma once

#include "engine/ranking.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "model/weights_file.h"

struct CalculatorState {
  Workspace Files;     // weights-file name, option names
  ScoringPlan Plan;    // the loaded tree's, reading the current directory
  PanelTotals Totals;  // the values files' sums, then their averages
  RankedScores Ranking;
};

extern CalculatorState Calc;

// The state of a fresh run.
void ResetCalculatorState();
