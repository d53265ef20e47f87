#include "platform/file_paths.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/user_names.h"

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MaxLinksFollowed = 40;

std::size_t BaseStart(const Text& name) {
  const std::size_t slash = name.rfind('/');
  return slash == Text::npos ? 0 : slash + 1;
}

// A link in a directory that others than its owner may write (a sticky
// one that everyone may write, a group's) is followed only when it is ours,
// root's or the directory owner's: anyone else's could point at any file
// we may write. The group bits stand for an access list's widest grant too.
bool MayFollow(const Text& link, const struct stat& linkStatus, uid_t& directoryOwner) {
  struct stat directory;
  if (stat(DirectoryName(link).c_str(), &directory) != 0) return false;
  directoryOwner = directory.st_uid;
  const bool shared = (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const uid_t owner = linkStatus.st_uid;
  return !shared || owner == geteuid() || owner == 0 || owner == directory.st_uid;
}

FileIdentity IdentityOfStatus(const struct stat& status) {
  FileIdentity identity;
  identity.Exists = true;
  identity.Device = status.st_dev;
  identity.Inode = status.st_ino;
  identity.Size = status.st_size;
  identity.ModifiedSeconds = status.st_mtim.tv_sec;
  identity.ModifiedNanoseconds = status.st_mtim.tv_nsec;
  return identity;
}

}  // namespace

Text DirectoryPart(const Text& name) { return name.substr(0, BaseStart(name)); }

Text BasePart(const Text& name) { return name.substr(BaseStart(name)); }

Text DirectoryName(const Text& name) {
  const Text part = DirectoryPart(name);
  return part.empty() ? Text(".") : part;
}

int FollowLinks(const Text& name, Text& target, Text* refusal) {
  target = name;
  for (int followed = 0;; ++followed) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
    if (followed == MaxLinksFollowed) return ELOOP;
    uid_t directoryOwner = 0;
    if (!MayFollow(target, status, directoryOwner)) {
      if (refusal != nullptr) {
        *refusal = "the symbolic link " + target + " belongs to " + UserNameOf(status.st_uid) +
                   ", who does not own its directory; it is not followed";
      }
      return EACCES;
    }
    char contents[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), contents, sizeof contents);
    if (length < 0) return errno;
    if (length == 0 || static_cast<std::size_t>(length) == sizeof contents) return ENAMETOOLONG;
    const Text next(contents, static_cast<std::size_t>(length));
    target = next.front() == '/' ? next : DirectoryPart(target) + next;
  }
}

FileIdentity IdentityOf(const Text& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 ? IdentityOfStatus(status) : FileIdentity{};
}

FileIdentity IdentityOfDescriptor(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 ? IdentityOfStatus(status) : FileIdentity{};
}

bool SameIdentity(const FileIdentity& a, const FileIdentity& b) {
  if (a.Exists != b.Exists) return false;
  // Two files that both do not exist count as the same.
  return !a.Exists || (a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
                       a.ModifiedSeconds == b.ModifiedSeconds && a.ModifiedNanoseconds == b.ModifiedNanoseconds);
}

// Signal 0 sends nothing and only asks; EPERM still means that the process exists. Zero and
// negative numbers would address process groups.
bool ProcessRuns(pid_t id) { return id > 0 && (kill(id, 0) == 0 || errno != ESRCH); }
