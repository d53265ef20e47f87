// vorncalc --explain and vorncalc --check: the batch runs that explain a
// ranking and look over the values files.
#pragma once

#include <cstdio>

#include "batch/command_line.h"
#include "platform/run_status.h"

// The explanation of DIR's ranking in the command's format. Exit status as
// --report: 1 for a missing directory, weights file or values file, the
// run-time error code for a values file that cannot be read, whose failure
// goes into `failure` for the program to report.
int RunExplain(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure);

// The check of DIR's values files: 0 when every file can be read and fits
// the weights file (warnings allowed, but not with Strict), 1 otherwise or
// for a missing directory, weights file or values file.
int RunCheck(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure);
