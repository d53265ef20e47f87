#include "platform/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A name in the same directory as `name`, hidden, and ending in neither
// ".VAL" nor ".WGT" so that no search for data files meets it; its last six
// characters are replaced when the file is made.
Text TemporaryNameFor(const Text& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t baseStart = slash == Text::npos ? 0 : slash + 1;
  // Keeps the whole name within the 255 bytes a directory entry may have.
  const Text base = name.substr(baseStart, 240);
  return name.substr(0, baseStart) + "." + base + ".tmp-XXXXXX";
}

// The permission bits the written file gets: the old file's, or those of a
// new file under the current umask.
unsigned ModeFor(const Text& name) {
  struct stat status;
  if (stat(name.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

ReplaceResult Failure(int code, int systemError, const char* operation) {
  return ReplaceResult{code, systemError, operation};
}

// Puts the finished temporary file in place of `name`. Keeping an existing
// file, link(2) refuses atomically where a test and a rename could race.
int PutInPlace(const Text& temporary, const Text& name, ReplaceMode mode) {
  if (mode == ReplaceMode::Replace) return RenameFile(temporary, name);
  if (link(temporary.c_str(), name.c_str()) != 0) return errno;
  DeleteFile(temporary);
  return 0;
}

int WriteString(ByteFile& file, const void* context) {
  const std::string& contents = *static_cast<const std::string*>(context);
  return WriteBytes(file, contents.data(), contents.size());
}

}  // namespace

ReplaceResult ReplaceFile(const Text& name, ContentWriter write, const void* context,
                          ReplaceMode mode) {
  Text temporary = TemporaryNameFor(name);
  ByteFile file;
  if (int error = CreateUniqueFile(file, temporary, ModeFor(name))) {
    return Failure(error, file.SystemError, "create");
  }
  ReplaceResult result;
  int error = write(file, context);
  if (error == 0) error = SyncFile(file);
  const int closed = CloseFile(file);
  if (error == 0) error = closed;
  if (error != 0) result = Failure(error, file.SystemError, "write");
  if (result.Code == 0) {
    if (int failed = PutInPlace(temporary, name, mode)) result = Failure(failed, failed, "rename");
  }
  if (result.Code != 0) DeleteFile(temporary);
  return result;
}

ReplaceResult ReplaceFileWith(const Text& name, const std::string& contents, ReplaceMode mode) {
  return ReplaceFile(name, WriteString, &contents, mode);
}
