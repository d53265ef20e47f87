// The calculator's accumulation phase on the screen.
#pragma once

// Every values file of the current directory summed and averaged into
// Calc.ScoreTotals; with no values file the message "No .VAL files found."
// and its key wait, then the quit key.
void AccumulateValuesFiles();
