// Unsaved values rescued when a signal ends the editor: with values changed
// since the last save, SIGHUP, SIGTERM, SIGINT or SIGQUIT (and the loss of
// the terminal) write them to a recovery file beside the values file,
// "JURY1.VAL.save" (or "JURY1.VAL.save.1" and on to ".save.9" when that
// exists already, so that an earlier rescue is never overwritten). It is a
// complete values file; its name does not end in ".VAL", so the calculator
// does not count it. The line that says so appears on the restored terminal.
#pragma once

#include <cstddef>

#include "platform/text_type.h"

// Makes WriteRecoveryFile the terminal's end-signal hook (platform/terminal.h).
void RescueUnsavedValuesOnSignals();

// The hook: writes the recovery file of the editor's values file when
// values were changed, and the line to show afterwards into `message`
// (at most `room` bytes); answers the line's length, 0 when nothing was
// changed. Safe in a signal handler.
std::size_t WriteRecoveryFile(int signal, char* message, std::size_t room);

// Writes the editor's values as they stand to the first free recovery name
// of its values file (also when none was changed); 0 with `name` set, or the
// errno of the failure.
int WriteValuesToRecoveryFile(Text& name);
