// The calculator's run on the screen: title, weights file, values files,
// ranking and report.
#pragma once

// Runs the calculator in the current directory with the console as it is
// set up; returns the exit status (0 at every orderly end).
int RunCalculator();
