/*
 * Holds the one Calc; a reset replaces every field with its initial value.
 */
#include "calc/calculator_state.h"

CalculatorState Calc;

void ResetCalculatorState() { Calc = CalculatorState{}; }
