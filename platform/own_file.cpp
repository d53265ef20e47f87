/*
 * Opens the file first and judges it by its descriptor, so that what is checked is what the caller
 * gets, even if the name comes to mean another file meanwhile. After a failed open, lstat on the
 * name only explains the refusal. A symbolic link sets both Error and Problem.
 */
#include "platform/own_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_calls.h"
#include "platform/user_names.h"

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "it is a symbolic link";
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

}  // namespace

bool OwnerTrusted(uid_t owner) { return owner == geteuid() || owner == 0; }

OwnFile OpenOwnFile(const Text& path, int flags) {
  OwnFile file;
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; it is cleared again once the
  // file is accepted.
  const int descriptor = Sys.Open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (descriptor < 0) {
    file.Error = errno;
    // A link (ELOOP), or another user's file we may not open: say what it is.
    struct stat entry;
    if (lstat(path.c_str(), &entry) == 0) {
      file.Status = entry;
      if (S_ISLNK(entry.st_mode) || !S_ISREG(entry.st_mode)) {
        file.Problem = KindOf(entry.st_mode);
      } else if (!OwnerTrusted(entry.st_uid)) {
        file.Problem = "it belongs to " + UserNameOf(entry.st_uid);
      }
    }
    return file;
  }
  if (Sys.FStat(descriptor, &file.Status) != 0) {
    file.Error = errno;
  } else if (!S_ISREG(file.Status.st_mode)) {
    file.Problem = KindOf(file.Status.st_mode);
  } else if (!OwnerTrusted(file.Status.st_uid)) {
    file.Problem = "it belongs to " + UserNameOf(file.Status.st_uid);
  } else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    file.Error = errno;
  } else {
    file.Descriptor = descriptor;
    return file;
  }
  // Refused after opening: Descriptor is still -1, so the caller has nothing to close.
  Sys.Close(descriptor);
  return file;
}
