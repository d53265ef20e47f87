/*
 * Reads values files with the facts needed to recognize them later, and prepares numbered backups
 * of them. ValuesFilesIn reads just the head of each *.VAL file in a directory; FileFitsTree can
 * judge a file from that head and its size, and ReadRestOf later fetches the remainder, provided
 * the file is still the same. PrepareBackup writes a synced temporary copy and picks the backup's
 * name, but leaves the renaming to its caller. Failures come back as false with a reason in
 * `problem`.
 */
#include "weights/migration_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/values_layout.h"
#include "platform/directory.h"
#include "platform/byte_file.h"
#include "platform/extended_attributes.h"
#include "platform/file_replace.h"
#include "platform/system_calls.h"
#include "platform/temporary_file.h"
#include "weights/values_fit.h"

namespace {

// Keeps the slash, so "/A.VAL" gives "/" and not an empty name; "plans/A.VAL" gives "plans/", and
// a bare name gives ".".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry names of a directory; false when it cannot be read.
bool EntriesOf(const std::string& directory, std::vector<std::string>& names) {
  DIR* listing = opendir(directory.c_str());
  // errno is left as opendir set it, and PrepareBackup makes its message from it.
  if (listing == nullptr) return false;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  // readdir promises no order; sorting makes the files come out the same way on each run.
  std::sort(names.begin(), names.end());
  return true;
}

// The highest N of the entries named BASE.N in `names`; 0 when there is none.
unsigned long HighestBackup(const std::vector<std::string>& names, const std::string& base) {
  unsigned long highest = 0;
  for (const std::string& name : names) {
    // For the base "ANNA.VAL", eight characters long, "ANNA.VAL.12" passes: it has a dot at index
    // 8 and at least one character after it.
    if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') continue;
    const std::string digits = name.substr(base.size() + 1);
    // Nine digits fit an unsigned long even where that has 32 bits, so stoul cannot throw and
    // adding one cannot overflow. Longer numbers are passed over.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    highest = std::max(highest, std::stoul(digits));
  }
  return highest;
}

// Gives the backup `descriptor` the owner, group, mode and attributes (the
// access list among them) of `path`; where any of them cannot be given, the
// backup is left to its owner alone (0600). False only when even that fails.
bool TakeOwnerAndAttributes(const std::string& path, const struct stat& status, int descriptor) {
  std::string target;
  // A failed change of owner is accepted when the file belongs to the user and group this process
  // runs as.
  const bool owned = FollowLinks(path, target) == 0 &&
                     (Sys.FChown(descriptor, status.st_uid, status.st_gid) == 0 ||
                      (status.st_uid == geteuid() && status.st_gid == getegid()));
  // The owner and group come first: a mode that opens the file to its group must not be set while
  // the group may be the wrong one. The mask drops the set-user-ID, set-group-ID and sticky bits.
  if (owned && Sys.FChmod(descriptor, status.st_mode & 0777) == 0 &&
      CopyExtendedAttributes(target, descriptor) == 0) {
    return true;
  }
  return Sys.FChmod(descriptor, 0600) == 0;
}

}  // namespace

bool ReadValuesFile(const std::string& path, ValuesFileRead& file, std::string& problem, std::size_t limit) {
  // Everything from an earlier read is cleared, so a failure leaves no old bytes behind.
  file = ValuesFileRead{path, {}, 0, 0, 0, {}};
  // A file reached through another user's link is neither migrated nor copied.
  std::string target;
  if (FollowLinks(path, target, &problem) != 0) {
    if (problem.empty()) problem = std::strerror(errno);
    return false;
  }
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type is tested on the
  // descriptor afterwards.
  const int descriptor = Sys.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (descriptor < 0) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat status = {};
  bool read = Sys.FStat(descriptor, &status) == 0;
  if (!read) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    read = false;
    problem = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  }
  char buffer[65536];
  while (read && file.Bytes.size() < limit) {
    // Never asks for more than the limit still allows: with a limit of 100000, after a full first
    // read of 65536 bytes, the second asks for at most 34464.
    const ssize_t count = Sys.Read(descriptor, buffer, std::min(sizeof buffer, limit - file.Bytes.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      read = false;
      problem = std::strerror(errno);
    }
    if (count <= 0) break;
    file.Bytes.append(buffer, static_cast<std::size_t>(count));
  }
  Sys.Close(descriptor);
  // Size is that of the whole file even when the limit cut Bytes short. FileFitsTree and
  // ReadRestOf depend on this difference.
  file.Size = static_cast<std::uintmax_t>(status.st_size);
  file.Device = status.st_dev;
  file.Inode = status.st_ino;
  file.Modified = status.st_mtim;
  return read;
}

bool ReadRestOf(ValuesFileRead& file, std::string& problem) {
  ValuesFileRead whole;
  if (!ReadValuesFile(file.Path, whole, problem)) return false;
  // The head already read was used for decisions, so the rest counts only if it comes from the
  // same file in the same state: same inode, size and time of change, and the same first bytes.
  // Otherwise `file` stays as it was.
  if (whole.Device != file.Device || whole.Inode != file.Inode || whole.Bytes.size() != file.Size ||
      whole.Modified.tv_sec != file.Modified.tv_sec || whole.Modified.tv_nsec != file.Modified.tv_nsec ||
      whole.Bytes.compare(0, file.Bytes.size(), file.Bytes) != 0) {
    problem = "it changed while it was read";
    return false;
  }
  file.Bytes = std::move(whole.Bytes);
  return true;
}

bool FileFitsTree(const ValuesFileRead& file, int options, std::int64_t leaves) {
  // The length tests come first because NeededSize works from the bytes, which must reach past
  // OwnerLengthAt. Size is compared and not Bytes.size(), so a file read only in part can be
  // judged.
  return file.Size > OwnerLengthAt && file.Bytes.size() > OwnerLengthAt &&
         file.Size == NeededSize(file.Bytes, options, leaves);
}

std::vector<ValuesFileRead> ValuesFilesIn(const std::string& directory, std::vector<std::string>& unreadable) {
  std::vector<ValuesFileRead> files;
  std::vector<std::string> names;
  // An empty directory name stays empty, so its files are called "ANNA.VAL" and not "./ANNA.VAL";
  // "plans" gives "plans/ANNA.VAL".
  const std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  if (!EntriesOf(prefix.empty() ? "." : prefix, names)) return files;
  for (const std::string& name : names) {
    if (!MatchesPattern(name, "*.VAL")) continue;
    const std::string path = prefix + name;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) continue;  // a link that leads nowhere holds no values
    if (!S_ISREG(status.st_mode)) {
      unreadable.push_back(path + ": " + NotARegularFile(path) + ", not a regular file");
      continue;
    }
    ValuesFileRead file;
    std::string problem;
    // The header is enough to judge a file; ReadRestOf fetches the whole of those that are needed.
    if (ReadValuesFile(path, file, problem, ValuesHeaderBytes)) {
      files.push_back(std::move(file));
    } else {
      unreadable.push_back(path + ": " + problem);
    }
  }
  return files;
}

std::string SameFileAs(const std::vector<ValuesFileRead>& files, std::size_t index) {
  // Looks only at earlier entries, so the first of several names for one file gets "" and a later
  // one gets the first one's path. For A, B and a link to A the answers are "", "" and A.
  for (std::size_t earlier = 0; earlier < index; ++earlier) {
    if (files[earlier].Device == files[index].Device && files[earlier].Inode == files[index].Inode) {
      return files[earlier].Path;
    }
  }
  return "";
}

bool PrepareBackup(const std::string& path, const std::string& bytes, std::string& backup, std::string& temporary,
                   std::string& problem) {
  // Nothing reached through another user's link is copied.
  std::string target;
  if (FollowLinks(path, target, &problem) != 0) {
    if (problem.empty()) problem = std::strerror(errno);
    return false;
  }
  struct stat status;
  std::vector<std::string> names;
  if (stat(path.c_str(), &status) != 0 || !EntriesOf(DirectoryOf(path), names)) {
    problem = std::strerror(errno);
    return false;
  }
  // Counts on from the highest number and fills no gaps: beside .1 and .3 the next backup is .4.
  unsigned long number = HighestBackup(names, BaseOf(path));
  struct stat taken;
  do {
    backup = path + "." + std::to_string(++number);
  } while (lstat(backup.c_str(), &taken) == 0);
  ByteFile file;
  // Created with mode 0600, so the copy stays closed to others while it is written; wider rights
  // follow only once the bytes are synced.
  if (int error = CreateTemporaryFile(file, backup, 0600, temporary)) {
    problem = std::strerror(error);
    return false;
  }
  // The backup is never more readable than the file: it keeps the file's
  // owner, group, mode, access list and extended attributes, or stays 0600.
  bool kept = WriteBytes(file, bytes.data(), bytes.size()) == 0 && SyncFile(file) == 0;
  if (!kept) problem = std::strerror(file.SystemError != 0 ? file.SystemError : EIO);
  if (kept && !TakeOwnerAndAttributes(path, status, file.Descriptor)) {
    kept = false;
    problem = std::strerror(errno);
  }
  // The file is closed on every path, but a close error is recorded only when nothing failed
  // before, so `problem` keeps the first cause.
  if (CloseFile(file) != 0 && kept) {
    kept = false;
    problem = std::strerror(file.SystemError != 0 ? file.SystemError : EIO);
  }
  if (!kept) DeleteFile(temporary);
  return kept;
}
