// The two tests of a file name. They answer through their result whatever
// the file system says of the name (it does not exist, may not be written,
// is a directory, is refused); a failure that says nothing of the name (too
// many open files, no memory, an I/O error) ends the program with the
// run-time error report and its code, as does a failing close or delete.
#pragma once

#include "platform/text_type.h"

// True when the file exists and may be written.
bool FileExists(const Text& name);

// True when the file exists and may be written, or can be created; the test
// leaves the directory as it found it.
bool FileNameUsable(const Text& name);
