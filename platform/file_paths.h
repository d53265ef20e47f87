// Names of files beside one another, the file a chain of symbolic links
// leads to, and what identifies a file on disk.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/text_type.h"

// The directory part of `name` with its slash ("d/A.VAL" gives "d/"), empty
// for a bare name; the last part ("A.VAL"); the directory to open (".").
Text DirectoryPart(const Text& name);
Text BasePart(const Text& name);
Text DirectoryName(const Text& name);

// The file that `name` stands for: `name` itself, or the end of the chain
// of symbolic links that starts there, which need not exist yet. Answers 0
// or the errno that stops the walk: ELOOP for too many links, EACCES for a
// link that is not followed. That is a link in a directory that others
// than its owner may write (sticky or not) which belongs neither to the
// user who runs the program, nor to root, nor to the directory's owner:
// the kernel's protected_symlinks rule for sticky directories, applied to
// every shared one. `refusal`, when given, then says which link and whose.
int FollowLinks(const Text& name, Text& target, Text* refusal = nullptr);

// The file as it stands on disk: which file it is, how long, when it was
// last written. A file rewritten in place keeps its device and inode; one
// replaced through a rename gets another.
struct FileIdentity {
  bool Exists = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;
};

FileIdentity IdentityOf(const Text& name);  // follows links; !Exists when there is no file
FileIdentity IdentityOfDescriptor(int descriptor);
bool SameIdentity(const FileIdentity& a, const FileIdentity& b);

// True when the process `id` still runs, or may (one of another user).
bool ProcessRuns(pid_t id);
