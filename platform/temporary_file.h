// The temporary file a whole-file write makes beside its target, and the
// removal of those that a killed process left behind.
//
// Its name is hidden and ends in neither ".VAL" nor ".WGT", so that no
// search for data files meets it: ".JURY1.VAL.tmp-PID-XXXXXX", with the
// maker's process id and six characters chosen to make it unique. While
// the maker writes it, it holds a lock on the file, which goes when the
// process ends however it ends. A file of that form whose process is gone
// and whose lock is free is left over, and the next write of the same
// target removes it.
#pragma once

#include "platform/byte_file.h"
#include "platform/text_type.h"

// Makes the temporary file for `target` with exactly the permission bits
// `mode`, opened for writing and locked; `name` is set to its name.
// Answers 0 or the errno of the failure.
int CreateTemporaryFile(ByteFile& file, const Text& target, unsigned mode, Text& name);

// Removes the temporary files of `target` that a process left which no
// longer runs. Files of other targets, and of running processes, stay.
void RemoveLeftOverTemporaryFiles(const Text& target);

// Marks the open file as being written by this process, until it is
// closed; false when the system refuses the lock.
bool MarkBeingWritten(int descriptor);
// True when another open file holds that mark on the same file.
bool BeingWrittenElsewhere(int descriptor);
