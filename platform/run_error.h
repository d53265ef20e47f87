// The two ways a run ends: the orderly end, and the run-time error report.
#pragma once

#include "platform/run_status.h"
#include "platform/text_type.h"

// Restores the terminal, writes "Runtime error CODE at PLACE." to standard
// error and ends the process with CODE as its exit status.
[[noreturn]] void RunError(int code, const Text& place);

// A function that RunError calls first, with the code and the place. The
// fuzz targets, which read damaged files one after another in one process,
// leave by a non-local exit back to the target; vornval's modes without the
// screen end the program with a message of their own. If it returns, the
// report and the end follow as usual.
using RunErrorHook = void (*)(int code, const Text& place);
void SetRunErrorHook(RunErrorHook hook);

// RunError with the status's code and place where it failed.
void EndOnFailure(const RunStatus& status);

// Restores the terminal (the last screen stays visible) and ends the process.
[[noreturn]] void EndProgram(int status);

// Ends the program with run-time error 203 when memory runs out.
void InstallMemoryGuard();

