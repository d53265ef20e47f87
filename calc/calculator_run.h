// The calculator's run on the screen: title, the interrupted saves of the
// directory undone (console/interrupted_saves.h), weights file, values
// files, ranking and report.
#pragma once

#include <cstdio>

// Runs the calculator in the current directory with the console as it is
// set up; returns the exit status (0 at every orderly end).
int RunCalculator();

// Starts the terminal and runs the calculator on it; without a terminal on
// standard input and output, a message on `err` and 1.
int RunCalculatorOnTerminal(std::FILE* err);
