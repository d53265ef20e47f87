// The two tests of a file name, which answer through their result and never
// end the program (except for a failing close or delete).
#pragma once

#include "platform/text_type.h"

// True when the file exists and may be written.
bool FileExists(const Text& name);

// True when the file exists and may be written, or can be created; the test
// leaves the directory as it found it.
bool FileNameUsable(const Text& name);
