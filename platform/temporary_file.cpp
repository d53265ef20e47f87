#include "platform/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/file_paths.h"
#include "platform/system_calls.h"

namespace {

// ".BASE.tmp-"; the base is cut so that the whole name, with a process id of
// up to ten digits and its six characters, stays within the 255 bytes of a
// directory entry.
Text NamePrefix(const Text& target) {
  Text prefix = ".";  // built by appending: GCC 12 warns wrongly of "." + text
  prefix += BasePart(target).substr(0, 230);
  return prefix + ".tmp-";
}

// The process id in `entry` when it is a temporary name made from `prefix`:
// the prefix, digits, "-", six characters. 0 when it is not.
pid_t MakerOf(const std::string& entry, const Text& prefix) {
  if (entry.size() < prefix.size() + 8 || entry.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = entry.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 6) return 0;
  pid_t id = 0;
  for (std::size_t i = 0; i < dash; ++i) {
    if (rest[i] < '0' || rest[i] > '9' || id > 100000000) return 0;
    id = id * 10 + (rest[i] - '0');
  }
  return id;
}

struct flock WholeFileLock(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// True when `path` is a regular file that nobody writes any more.
bool LeftOver(const Text& path) {
  const int descriptor = Sys.Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (descriptor < 0) return false;
  struct stat status;
  const bool leftOver =
      Sys.FStat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && !BeingWrittenElsewhere(descriptor);
  Sys.Close(descriptor);
  return leftOver;
}

}  // namespace

bool MarkBeingWritten(int descriptor) {
  struct flock lock = WholeFileLock(F_WRLCK);
  return fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

bool BeingWrittenElsewhere(int descriptor) {
  struct flock lock = WholeFileLock(F_WRLCK);
  // A system without these locks cannot tell: the file counts as written.
  if (fcntl(descriptor, F_OFD_GETLK, &lock) != 0) return true;
  return lock.l_type != F_UNLCK;
}

int CreateTemporaryFile(ByteFile& file, const Text& target, unsigned mode, Text& name) {
  name = DirectoryPart(target) + NamePrefix(target) + std::to_string(getpid()) + "-XXXXXX";
  if (int error = CreateUniqueFile(file, name, mode)) return error;
  MarkBeingWritten(file.Descriptor);  // without the lock, the process id still marks it
  return 0;
}

void RemoveLeftOverTemporaryFiles(const Text& target) {
  const Text directoryPart = DirectoryPart(target);
  const Text prefix = NamePrefix(target);
  DIR* directory = opendir(DirectoryName(target).c_str());
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) {
    const pid_t maker = MakerOf(entry->d_name, prefix);
    if (maker == 0 || ProcessRuns(maker)) continue;
    const Text path = directoryPart + entry->d_name;
    if (LeftOver(path)) Sys.Unlink(path.c_str());
  }
  closedir(directory);
}
