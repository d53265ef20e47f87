// Files a program acts on only when they are its own: the records it leaves
// beside the files it writes (a save's journal, a migration's intent) tell
// it to rewrite files, so one that another user could have put there must
// never be taken at its word.
#pragma once

#include <sys/stat.h>

#include "platform/text_type.h"

struct OwnFile {
  int Descriptor = -1;  // open, when the file is the runner's own
  int Error = 0;        // the errno of an open that failed (ENOENT: there is none)
  Text Problem;         // why a file that stands there is not taken: "it belongs to nobody"
  struct stat Status {};
};

// Opens `path` with `flags` (O_RDONLY or O_RDWR; O_CLOEXEC is added) only
// when it is a regular file that belongs to the user who runs the program
// or to root: never through a symbolic link, never waiting on a FIFO. A
// link, anything else than a regular file, or another user's file is not
// opened (Descriptor -1) and Problem says why; an open that fails leaves
// Problem empty and the errno in Error.
OwnFile OpenOwnFile(const Text& path, int flags);

// True when a file of `owner` may tell the program what to do.
bool OwnerTrusted(uid_t owner);
