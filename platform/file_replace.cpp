#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/run_error.h"

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MaxLinksFollowed = 40;

std::size_t BaseStart(const Text& name) {
  const std::size_t slash = name.rfind('/');
  return slash == Text::npos ? 0 : slash + 1;
}

// The directory part of `name`, with its slash; empty for a bare name.
Text DirectoryPart(const Text& name) { return name.substr(0, BaseStart(name)); }

Text DirectoryName(const Text& name) {
  const Text part = DirectoryPart(name);
  return part.empty() ? Text(".") : part;
}

// A name in the same directory as `name`, hidden, and ending in neither
// ".VAL" nor ".WGT" so that no search for data files meets it; its last six
// characters are replaced when the file is made.
Text TemporaryNameFor(const Text& name) {
  const std::size_t baseStart = BaseStart(name);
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

// A link in a sticky directory that others may write is followed only when
// it is ours or the directory owner's: anyone else's could point at any file
// we may write (the rule the kernel keeps for opens with protected_symlinks).
bool MayFollow(const Text& link, const struct stat& linkStatus) {
  struct stat directory;
  if (stat(DirectoryName(link).c_str(), &directory) != 0) return false;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || linkStatus.st_uid == geteuid() || linkStatus.st_uid == directory.st_uid;
}

// The file that `name` stands for: `name` itself, or the end of the chain of
// symbolic links that starts there, which need not exist yet. Answers 0 or
// the errno that stops the walk.
int FollowLinks(const Text& name, Text& target) {
  target = name;
  for (int followed = 0;; ++followed) {
    struct stat status;
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return 0;
    if (followed == MaxLinksFollowed) return ELOOP;
    if (!MayFollow(target, status)) return EACCES;
    char contents[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), contents, sizeof contents);
    if (length < 0) return errno;
    if (length == 0 || static_cast<std::size_t>(length) == sizeof contents) return ENAMETOOLONG;
    const Text next(contents, static_cast<std::size_t>(length));
    target = next.front() == '/' ? next : DirectoryPart(target) + next;
  }
}

// An existing file opened to be written over where it stands, with its old
// bytes held in memory to be put back if the writing fails.
struct InPlace {
  ByteFile File;
  std::string Old;
};

// Answers 0 when `name` could be opened for writing and its bytes read.
int OpenInPlace(const Text& name, InPlace& place) {
  if (int error = OpenFile(place.File, name, FileAccess::ReadWrite)) return error;
  struct stat status;
  int error = fstat(place.File.Descriptor, &status) == 0 ? 0 : errno;
  if (error == 0) {
    place.Old.resize(static_cast<std::size_t>(status.st_size));
    error = ReadBytes(place.File, place.Old.data(), place.Old.size());
  }
  if (error != 0) CloseFile(place.File);
  return error;
}

// Puts the old bytes back after a failed write in place. A failure here has
// nothing left to fall back on; the first failure is the one reported.
void PutBack(InPlace& place) {
  ByteFile& file = place.File;
  if (RewindForWriting(file) != 0) return;
  if (WriteBytes(file, place.Old.data(), place.Old.size()) == 0 && TruncateAtEnd(file) == 0) {
    SyncFile(file);
  }
}

// Writes the file over where it stands, so that the file itself, with its
// other names, owner, group and permissions, stays. The new bytes go over the
// old ones before the file is cut to length, so that only a growing file
// needs more room on the disk; when a step fails the old bytes go back.
ReplaceResult WriteInPlace(InPlace& place, ContentWriter write, const void* context) {
  ByteFile& file = place.File;
  int error = RewindForWriting(file);
  if (error == 0) error = write(file, context);
  if (error == 0) error = TruncateAtEnd(file);
  if (error == 0) error = SyncFile(file);
  if (error != 0) {
    const ReplaceResult failed = Failure(error, file.SystemError, "write");
    PutBack(place);
    CloseFile(file);
    return failed;
  }
  if (int closed = CloseFile(file)) return Failure(closed, file.SystemError, "write");
  return ReplaceResult{};
}

// Gives the temporary file the owner and group of the file it is to replace;
// false when the system refuses (only root may give a file away).
bool TakeOwnership(const ByteFile& file, const struct stat& old, unsigned mode) {
  struct stat status;
  if (fstat(file.Descriptor, &status) != 0) return false;
  if (status.st_uid == old.st_uid && status.st_gid == old.st_gid) return true;
  // A change of owner clears the set-user and set-group bits: they are set again.
  return fchown(file.Descriptor, old.st_uid, old.st_gid) == 0 && fchmod(file.Descriptor, mode) == 0;
}

// Puts the finished temporary file in place of `name`. Keeping an existing
// file, link(2) refuses atomically where a test and a rename could race.
int PutInPlace(const Text& temporary, const Text& name, ReplaceMode mode) {
  if (mode == ReplaceMode::Replace) return RenameFile(temporary, name);
  if (link(temporary.c_str(), name.c_str()) != 0) return errno;
  DeleteFile(temporary);
  return 0;
}

// Flushes the directory that holds `name`, so that its new entry survives a
// power cut as the contents do. A failure is not a failed save: the file is
// whole and in place under its name for everyone who looks, and the old
// contents are gone either way, so calling it failed would only make the
// user save again for nothing. Some file systems cannot flush a directory at
// all, and a directory without read permission cannot be opened to do it.
void SyncDirectoryOf(const Text& name) {
  const int directory = open(DirectoryName(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  fsync(directory);
  close(directory);
}

int WriteString(ByteFile& file, const void* context) {
  const std::string& contents = *static_cast<const std::string*>(context);
  return WriteBytes(file, contents.data(), contents.size());
}

}  // namespace

ReplaceResult ReplaceFile(const Text& name, ContentWriter write, const void* context,
                          ReplaceMode mode) {
  Text target = name;
  struct stat old;
  bool replacesFile = false;  // a regular file stands under the name, to be replaced
  InPlace place;
  if (mode == ReplaceMode::Replace) {
    if (int error = FollowLinks(name, target)) return Failure(error, error, "create");
    replacesFile = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A new file would leave the other names with the old contents. A file
    // that cannot be written in place is still replaced, as it always was.
    if (replacesFile && old.st_nlink > 1 && OpenInPlace(target, place) == 0) {
      return WriteInPlace(place, write, context);
    }
  }
  const unsigned permissions = ModeFor(target);
  Text temporary = TemporaryNameFor(target);
  ByteFile file;
  if (int error = CreateUniqueFile(file, temporary, permissions)) {
    if (replacesFile && OpenInPlace(target, place) == 0) return WriteInPlace(place, write, context);
    return Failure(error, file.SystemError, "create");
  }
  // Keeping the owner and group where the new file cannot take them; a file
  // that cannot be written in place becomes the saving user's, as it always did.
  if (replacesFile && !TakeOwnership(file, old, permissions) && OpenInPlace(target, place) == 0) {
    CloseFile(file);
    DeleteFile(temporary);
    return WriteInPlace(place, write, context);
  }
  ReplaceResult result;
  int error = write(file, context);
  if (error == 0) error = SyncFile(file);
  const int closed = CloseFile(file);
  if (error == 0) error = closed;
  if (error != 0) result = Failure(error, file.SystemError, "write");
  if (result.Code == 0) {
    if (int failed = PutInPlace(temporary, target, mode)) result = Failure(failed, failed, "rename");
  }
  if (result.Code != 0) {
    DeleteFile(temporary);
    return result;
  }
  SyncDirectoryOf(target);
  return result;
}

ReplaceResult ReplaceFileWith(const Text& name, const std::string& contents, ReplaceMode mode) {
  return ReplaceFile(name, WriteString, &contents, mode);
}
