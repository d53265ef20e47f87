// vorncalc's runs without the screen: --report, --explain, --check, --help,
// --version and a wrong command line.
#pragma once

#include <cstdio>

#include "batch/command_line.h"

// Carries out a command other than Screen, writing to `out` and `err`;
// returns the exit status. A run-time error ends the program with its code.
int RunCommand(const Command& command, std::FILE* out, std::FILE* err);
