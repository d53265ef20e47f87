#include "model/file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/byte_file.h"
#include "platform/run_error.h"

namespace {

// Failures of the process or the system rather than of the name: taken for
// "not usable", they would bring the editor's name prompt back for ever.
bool SaysNothingOfTheName(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS || error == EIO;
}

}  // namespace

// Opening for reading and writing answers whether the editor could later
// write the file: a file this user may not write, and a directory, fail.
bool FileExists(const Text& name) {
  if (name.empty()) return false;
  ByteFile file;
  if (int error = OpenFile(file, name, FileAccess::ReadWrite)) {
    if (SaysNothingOfTheName(error)) RunError(error, "FileExists in " + name);
    return false;
  }
  MustCloseFile(file, "FileExists");
  return true;
}

// The file is made only when no entry of that name exists (O_EXCL), so the
// test can never truncate or remove a file it was not allowed to open.
bool FileNameUsable(const Text& name) {
  if (FileExists(name)) return true;
  if (name.empty()) return false;
  const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (SaysNothingOfTheName(errno)) RunError(errno, "FileNameUsable in " + name);
    return false;
  }
  if (close(descriptor) != 0) RunError(errno, "FileNameUsable in " + name);
  if (int error = DeleteFile(name)) RunError(error, "FileNameUsable in " + name);
  return true;
}
