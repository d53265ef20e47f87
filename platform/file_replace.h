// Writing a whole file so that a failure at any step leaves the old contents
// whole: the new bytes go to a temporary file beside it, are flushed to disk,
// and only then take the old file's place. Where the old file's place cannot
// be taken without losing something, the file is written over where it stands.
#pragma once

#include "platform/byte_file.h"
#include "platform/text_type.h"

// What a replacement came to: Code 0 when the file was written, otherwise the
// run-time error code of the step that failed (the system's errno for a
// create or rename, WriteFaultCode for a write), the system's errno in
// SystemError and the step in Operation: "create" (no file could be made or
// opened to write; nothing was changed), "write" or "rename".
struct ReplaceResult {
  int Code = 0;
  int SystemError = 0;
  Text Operation;
};

enum class ReplaceMode : unsigned char {
  Replace,       // an existing file of the name is replaced
  KeepExisting,  // an existing file is left alone: the result is EEXIST at "rename"
};

// Writes the contents of a file: answers 0, or the error code of the first
// write that failed (WriteFaultCode, as WriteBytes gives it). It is called
// once per replacement.
using ContentWriter = int (*)(ByteFile& file, const void* context);

// Writes the file `name` whole with what `write` puts into it, keeping the
// permission bits, owner and group of the file it replaces (a new file gets
// 0666 under the umask).
//
// Replacing, a symbolic link `name` (or a chain of them) stays as it is and
// the file it leads to is written; a link that leads nowhere yet makes that
// file. An existing regular file is written in place (its bytes overwritten,
// then cut to length and flushed; on a failure the old bytes are written
// back) when it has other hard links, when the new file could not be given
// its owner and group, or when no temporary file can be made beside it (a
// directory the user may not write). Such a file that may not be written
// but may be replaced (another user's read-only file in the user's own
// directory) is replaced as any other, and becomes the saving user's. After
// a rename the directory is flushed too, so that the new name survives a
// power cut.
//
// KeepExisting follows no link and never writes in place: whatever stands
// under `name` is left alone.
ReplaceResult ReplaceFile(const Text& name, ContentWriter write, const void* context,
                          ReplaceMode mode = ReplaceMode::Replace);

// The same with the contents given as bytes.
ReplaceResult ReplaceFileWith(const Text& name, const std::string& contents,
                              ReplaceMode mode = ReplaceMode::Replace);
