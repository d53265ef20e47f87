#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/directory.h"
#include "platform/extended_attributes.h"
#include "platform/held_signals.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"
#include "platform/temporary_file.h"

namespace {

// The permission bits the written file gets: the old file's, or those of a
// new file under the current umask.
unsigned ModeFor(const Text& name) {
  struct stat status;
  if (stat(name.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

ReplaceResult Failure(int code, int systemError, const char* operation, Text problem = Text()) {
  return ReplaceResult{code, systemError, operation, std::move(problem), FileIdentity{}};
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The old bytes of a file written in place, held in memory where no journal
// can be made beside it. malloc, unlike new, leaves a refusal to us.
struct MemoryCopy {
  unsigned char* Bytes = nullptr;
  std::size_t Size = 0;
};

int CopyIntoMemory(int descriptor, MemoryCopy& copy) {
  struct stat status;
  if (Sys.FStat(descriptor, &status) != 0) return errno;
  copy.Size = static_cast<std::size_t>(status.st_size);
  copy.Bytes = static_cast<unsigned char*>(std::malloc(copy.Size == 0 ? 1 : copy.Size));
  if (copy.Bytes == nullptr) return ENOMEM;
  for (std::size_t done = 0; done < copy.Size;) {
    const ssize_t got = Sys.PRead(descriptor, copy.Bytes + done, copy.Size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0 ? EIO : errno;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

// Puts the old bytes back into `descriptor` after a failed write in place:
// 0 when the file is whole again.
int PutBack(int descriptor, const SaveJournal& journal, const MemoryCopy& copy) {
  if (journal.Descriptor >= 0) return PutBackFromJournal(journal, descriptor);
  for (std::size_t done = 0; done < copy.Size;) {
    const ssize_t put = Sys.PWrite(descriptor, copy.Bytes + done, copy.Size - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put == 0 ? ENOSPC : errno;
    done += static_cast<std::size_t>(put);
  }
  if (Sys.FTruncate(descriptor, static_cast<off_t>(copy.Size)) != 0 || Sys.FSync(descriptor) != 0) return errno;
  return 0;
}

const Text AnotherSave = "another program is saving it right now";

// Writes the new bytes into the open file `file`, cuts it to length and
// flushes it: 0, or the error code of the step that failed.
int WriteOver(ByteFile& file, ContentWriter write) {
  int error = RewindForWriting(file);
  if (error == 0) error = write(file);
  if (error == 0) error = TruncateAtEnd(file);
  if (error == 0) error = SyncFile(file);
  return error;
}

// Writes the open file `file` over where it stands, so that the file itself,
// with its other names, owner, group, permissions and attributes, stays. The
// new bytes go over the old ones before the file is cut to length, so that
// only a growing file needs more room on the disk. A failure at any step,
// the close and the journal's mark included, puts the old bytes back before
// it is reported; a second descriptor keeps the file open for that past a
// close that fails.
ReplaceResult WriteInPlace(ByteFile& file, const Text& target, ContentWriter write) {
  SaveJournal journal;
  MemoryCopy copy;
  int error = BeginJournal(journal, target, file.Descriptor);
  if (error == EBUSY) {
    CloseFile(file);
    return Failure(EBUSY, EBUSY, "create", AnotherSave);
  }
  const int kept = fcntl(file.Descriptor, F_DUPFD_CLOEXEC, 0);
  if (kept < 0 || (error != 0 && (error = CopyIntoMemory(file.Descriptor, copy)) != 0)) {
    if (kept < 0) error = errno;
    if (kept >= 0) Sys.Close(kept);
    EndJournal(journal);
    std::free(copy.Bytes);
    CloseFile(file);
    return Failure(error, error, "create");
  }
  ReplaceResult result;
  if (int failed = WriteOver(file, write)) result = Failure(failed, file.SystemError, "write");
  if (result.Code == 0) result.Written = IdentityOfDescriptor(file.Descriptor);
  const int closed = CloseFile(file);
  if (result.Code == 0 && closed != 0) result = Failure(closed, file.SystemError, "write");
  if (result.Code == 0) {
    if (int failed = CommitJournal(journal)) result = Failure(WriteFaultCode, failed, "write");
  }
  // Where the old bytes cannot go back, the journal stays for the next start.
  if (result.Code == 0 || PutBack(kept, journal, copy) == 0) EndJournal(journal);
  if (journal.Descriptor >= 0) Sys.Close(journal.Descriptor);
  Sys.Close(kept);
  std::free(copy.Bytes);
  return result;
}

// Gives the temporary file the owner and group of the file it is to replace;
// false when the system refuses (only root may give a file away).
bool TakeOwnership(const ByteFile& file, const struct stat& old, unsigned mode) {
  struct stat status;
  if (Sys.FStat(file.Descriptor, &status) != 0) return false;
  if (status.st_uid == old.st_uid && status.st_gid == old.st_gid) return true;
  // A change of owner clears the set-user and set-group bits: they are set again.
  return Sys.FChown(file.Descriptor, old.st_uid, old.st_gid) == 0 && Sys.FChmod(file.Descriptor, mode) == 0;
}

// Puts the finished temporary file in place of `name`. Keeping an existing
// file, link(2) refuses atomically where a test and a rename could race.
int PutInPlace(const Text& temporary, const Text& name, ReplaceMode mode) {
  if (mode == ReplaceMode::Replace) return RenameFile(temporary, name);
  if (Sys.Link(temporary.c_str(), name.c_str()) != 0) return errno;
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
  const int directory = Sys.Open(DirectoryName(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory < 0) return;
  Sys.FSync(directory);
  Sys.Close(directory);
}

// What stands at `target` before a replacement, and what must happen first.
// Answers a failure, or Code 0 to go on.
ReplaceResult Prepare(const Text& target, bool& replacesFile, struct stat& old) {
  replacesFile = false;
  if (stat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      const int code = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return Failure(code, code, "create", Text("it is ") + KindOf(old.st_mode) + ", not a regular file");
    }
    replacesFile = true;
  }
  bool busy = false;
  const RolledBackSave undone = RollBackInterruptedSave(target, &busy);
  if (busy) return Failure(EBUSY, EBUSY, "create", AnotherSave);
  if (undone.Outcome == RollBackOutcome::Failed) {
    return Failure(undone.Error, undone.Error, "create",
                   Text("an interrupted save of it cannot be undone: ") + std::strerror(undone.Error));
  }
  if (undone.Outcome == RollBackOutcome::Restored) stat(target.c_str(), &old);
  RemoveLeftOverTemporaryFiles(target);
  return ReplaceResult{};
}

// Opens the existing file to be written in place: 0, or the errno.
int OpenInPlace(const Text& target, ByteFile& file) { return OpenFile(file, target, FileAccess::ReadWrite); }

// Only a file that the user may not write is replaced where it should have
// been written in place (it becomes the user's); any other failure to open
// it fails the save, which would otherwise part it from its other names.
bool MayNotWrite(int error) { return error == EACCES || error == EPERM; }

ReplaceResult Replace(const Text& name, ContentWriter write, ReplaceMode mode) {
  Text target = name;
  struct stat old {};
  bool replacesFile = false;
  ByteFile inPlace;
  if (mode == ReplaceMode::Replace) {
    Text refusal;
    if (int error = FollowLinks(name, target, &refusal)) return Failure(error, error, "create", refusal);
    ReplaceResult prepared = Prepare(target, replacesFile, old);
    if (prepared.Code != 0) return prepared;
    // A new file would leave the other names with the old contents. A file
    // that cannot be written in place is still replaced, as it always was.
    if (replacesFile && old.st_nlink > 1) {
      const int error = OpenInPlace(target, inPlace);
      if (error == 0) return WriteInPlace(inPlace, target, write);
      if (!MayNotWrite(error)) return Failure(error, error, "create");
    }
  } else {
    RemoveLeftOverTemporaryFiles(target);
  }
  const unsigned permissions = ModeFor(target);
  Text temporary;
  ByteFile file;
  if (int error = CreateTemporaryFile(file, target, permissions, temporary)) {
    if (replacesFile && OpenInPlace(target, inPlace) == 0) return WriteInPlace(inPlace, target, write);
    return Failure(error, file.SystemError, "create");
  }
  // Where the new file cannot take the owner, group or attributes of the old
  // one, the old one is written in place; a file that cannot be written in
  // place becomes the saving user's, as it always did.
  if (replacesFile &&
      (!TakeOwnership(file, old, permissions) || CopyExtendedAttributes(target, file.Descriptor) != 0)) {
    const int error = OpenInPlace(target, inPlace);
    if (error == 0 || !MayNotWrite(error)) {
      CloseFile(file);
      DeleteFile(temporary);
      if (error != 0) return Failure(error, error, "create");
      return WriteInPlace(inPlace, target, write);
    }
  }
  ReplaceResult result;
  int error = write(file);
  if (error == 0) error = SyncFile(file);
  if (error == 0) result.Written = IdentityOfDescriptor(file.Descriptor);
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

}  // namespace

Text ReplaceFailureText(const ReplaceResult& result) {
  if (!result.Problem.empty()) return result.Problem;
  if (result.SystemError != 0) return std::strerror(result.SystemError);
  return "error " + std::to_string(result.Code);
}

Text NotARegularFile(const Text& target) {
  struct stat status;
  if (stat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return Text();
  return Text("it is ") + KindOf(status.st_mode);
}

ReplaceResult ReplaceFile(const Text& name, ContentWriter write, ReplaceMode mode) {
  const EndSignalsHeld held;
  return Replace(name, write, mode);
}

ReplaceResult ReplaceFileWith(const Text& name, const std::string& contents, ReplaceMode mode) {
  return ReplaceFile(
      name, [&contents](ByteFile& file) { return WriteBytes(file, contents.data(), contents.size()); }, mode);
}

ReplaceResult PrepareReplacement(const Text& target, const std::string& contents, Text& temporary) {
  const EndSignalsHeld held;
  struct stat old {};
  bool replacesFile = false;
  ReplaceResult prepared = Prepare(target, replacesFile, old);
  if (prepared.Code != 0) return prepared;
  if (replacesFile && old.st_nlink > 1) {
    return Failure(EMLINK, EMLINK, "create", "it has other hard links, which a new file would leave behind");
  }
  const unsigned permissions = ModeFor(target);
  ByteFile file;
  if (int error = CreateTemporaryFile(file, target, permissions, temporary)) {
    return Failure(error, file.SystemError, "create");
  }
  int error = 0;
  if (replacesFile &&
      (!TakeOwnership(file, old, permissions) || CopyExtendedAttributes(target, file.Descriptor) != 0)) {
    error = EPERM;
    prepared = Failure(EPERM, EPERM, "create", "a new file cannot be given its owner, group or attributes");
  }
  if (error == 0) error = WriteBytes(file, contents.data(), contents.size());
  if (error == 0) error = SyncFile(file);
  if (error == 0) prepared.Written = IdentityOfDescriptor(file.Descriptor);
  const int closed = CloseFile(file);
  if (error == 0) error = closed;
  if (error != 0 && prepared.Code == 0) prepared = Failure(error, file.SystemError, "write");
  if (prepared.Code != 0) DeleteFile(temporary);
  return prepared;
}

std::vector<RolledBackSave> RollBackInterruptedSaves(const Text& directory, const std::vector<Text>& patterns) {
  const EndSignalsHeld held;
  std::vector<RolledBackSave> found = RollBackJournalsIn(directory);
  const Text prefix = directory.empty() || directory == "." ? Text() : directory + "/";
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return found;
  std::vector<Text> links;
  while (const dirent* entry = readdir(listing)) {
    // The entry's type, where the directory tells it, spares a look at each file.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    bool wanted = false;
    for (const Text& pattern : patterns) wanted = wanted || MatchesPattern(entry->d_name, pattern);
    struct stat status;
    const Text path = prefix + entry->d_name;
    if (wanted && lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) links.push_back(path);
  }
  closedir(listing);
  for (const Text& link : links) {
    Text target;
    if (FollowLinks(link, target) != 0 || DirectoryName(target) == DirectoryName(link)) continue;
    RolledBackSave undone = RollBackInterruptedSave(target);
    if (undone.Outcome != RollBackOutcome::NothingToDo) found.push_back(undone);
  }
  return found;
}
