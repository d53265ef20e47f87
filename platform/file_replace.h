// Writing a whole file so that a failure at any step leaves the old contents
// whole: the new bytes go to a temporary file beside it, are flushed to disk,
// and only then take the old file's place. Where the old file's place cannot
// be taken without losing something, the file is written over where it
// stands, its old bytes kept in a journal beside it until it is whole again.
#pragma once

#include <vector>

#include "platform/byte_file.h"
#include "platform/function_ref.h"
#include "platform/file_paths.h"
#include "platform/save_journal.h"
#include "platform/text_type.h"

// What a replacement came to: Code 0 when the file was written, otherwise the
// run-time error code of the step that failed (the system's errno for a
// create or rename, WriteFaultCode for a write), the system's errno in
// SystemError and the step in Operation: "create" (no file could be made or
// opened to write; nothing was changed), "write" or "rename". Problem, when
// not empty, says what was wrong where the errno alone would not (a target
// that is no regular file, another save of the same file under way).
struct ReplaceResult {
  int Code = 0;
  int SystemError = 0;
  Text Operation;
  Text Problem;
  FileIdentity Written;  // for Code 0: the file as written
};

// Why the replacement failed, for a message: Problem, else the system's
// text for SystemError, else "error CODE".
Text ReplaceFailureText(const ReplaceResult& result);

enum class ReplaceMode : unsigned char {
  Replace,       // an existing file of the name is replaced
  KeepExisting,  // an existing file is left alone: the result is EEXIST at "rename"
};

// Writes the contents of a file: answers 0, or the error code of the first
// write that failed (WriteFaultCode, as WriteBytes gives it). It is called
// once per replacement.
using ContentWriter = FunctionRef<int(ByteFile& file)>;

// Writes the file `name` whole with what `write` puts into it, keeping the
// permission bits, owner, group and extended attributes (an access control
// list too) of the file it replaces (a new file gets 0666 under the umask).
// The signals that end a program wait until it is done (platform/held_signals.h),
// and a write beyond the file-size limit fails with EFBIG.
//
// Only a regular file is written: a directory, FIFO, device or socket under
// the name, or at the end of its links, is refused at "create" and left as
// it is. Temporary files of the same target that a process no longer running
// left behind are removed first, and an interrupted write in place of it is
// undone (platform/save_journal.h).
//
// Replacing, a symbolic link `name` (or a chain of them) stays as it is and
// the file it leads to is written; a link that leads nowhere yet makes that
// file. An existing regular file is written in place when it has other hard
// links, when the new file could not be given its owner, group or extended
// attributes, or when no temporary file can be made beside it (a directory
// the user may not write): its old bytes go to a journal beside it, then its
// bytes are overwritten, cut to length and flushed, and the journal goes; on
// a failure the old bytes are written back. Where not even the journal can
// be made, the old bytes are held in memory instead. Such a file that may
// not be written but may be replaced (another user's read-only file in the
// user's own directory) is replaced as any other, and becomes the saving
// user's. After a rename the directory is flushed too, so that the new name
// survives a power cut.
//
// KeepExisting follows no link and never writes in place: whatever stands
// under `name` is left alone.
ReplaceResult ReplaceFile(const Text& name, ContentWriter write, ReplaceMode mode = ReplaceMode::Replace);

// The same with the contents given as bytes.
ReplaceResult ReplaceFileWith(const Text& name, const std::string& contents,
                              ReplaceMode mode = ReplaceMode::Replace);

// The first half of a replacement, for a step of several files
// (platform/migration_record.h): the new bytes whole beside the regular file
// or free name `target` (no link), under a temporary name that a killed
// process leaves for the next start, flushed, with the permission bits,
// owner, group and extended attributes of the file it is to replace.
// Refused ("create") where only a write in place would keep what the file
// has: other hard links, an owner or attributes that a new file cannot be
// given, a directory the user may not write. Code 0 with `temporary` set.
ReplaceResult PrepareReplacement(const Text& target, const std::string& contents, Text& temporary);

// What a start of a program does first in `directory`: undoes the
// interrupted writes in place whose journals stand there, and those of the
// files that its links named `pattern` lead to elsewhere ("*.VAL", "*.WGT").
// The files restored, or that could not be.
std::vector<RolledBackSave> RollBackInterruptedSaves(const Text& directory,
                                                     const std::vector<Text>& patterns);

// "it is a FIFO", "it is a directory": what stands at `target` when it is
// no regular file; empty for a regular file or none.
Text NotARegularFile(const Text& target);
