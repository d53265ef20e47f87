/*
 * Holds the shared calculator state; a reset also resets the scoring.
 */
#include "calc/calculator_state.h"

#include "calc/scoring.h"

CalculatorState Calc;

void ResetCalculatorState() {
  Calc = CalculatorState{};
  ResetScoring();
}
