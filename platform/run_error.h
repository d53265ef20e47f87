// The two ways a run ends: the orderly end, and the run-time error report.
#pragma once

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

// Restores the terminal (the last screen stays visible) and ends the process.
[[noreturn]] void EndProgram(int status);

// Ends the program with run-time error 203 when memory runs out.
void InstallMemoryGuard();

// Codes of the report besides the operating system's own.
constexpr int ReadFaultCode = 100;     // a read found fewer bytes than it asked for
constexpr int WriteFaultCode = 101;    // a write could not write all its bytes
constexpr int RangeFaultCode = 201;    // a count in a file lies outside what the format holds
constexpr int MemoryFaultCode = 203;   // memory exhausted
