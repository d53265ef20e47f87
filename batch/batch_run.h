// vorncalc's runs without the screen: --report, --explain, --check, --help,
// --version and a wrong command line.
#pragma once

#include <cstdio>

#include "batch/command_line.h"
#include "platform/run_status.h"

// Carries out a command other than Screen, writing to `out` and `err`;
// returns the exit status. A run-time error comes back in `failure`, for the
// program to end with its report (the status is then its code).
int RunCommand(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure);
