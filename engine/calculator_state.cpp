/*
 * Holds the run's one calculator state and starts it afresh.
 */
#include "engine/calculator_state.h"

#include "engine/scoring.h"

CalculatorState Calc;

void ResetCalculatorState() {
  Calc = CalculatorState{};
  ResetScoring();
}
