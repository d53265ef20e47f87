// What every batch run of vorncalc does around the engine's call: open the
// directory, undo its interrupted saves, turn the call's end into the
// messages and the exit status, write the output.
#pragma once

#include <cstdio>
#include <string>

#include "engine/panel_run.h"
#include "platform/file_descriptor.h"
#include "platform/run_status.h"

// Opens `directory` for the run and undoes the interrupted saves in it (a
// line on `err` for each file restored, or that could not be); false, with
// its message, for a directory that cannot be entered.
bool OpenRunDirectory(const std::string& directory, std::FILE* err, FileDescriptor& opened);

// The exit status of a call that did not end Done: 1 with "No .WGT file
// found." or "No .VAL files found.", or the run-time error's code with the
// failure put into `failure` for the program to report. 0 for Done.
int EndOfCall(const PanelStatus& status, std::FILE* err, RunStatus& failure);

// Writes the whole text to `out`; 1 with a message when it cannot.
int WriteOutput(const std::string& text, std::FILE* out, std::FILE* err);
