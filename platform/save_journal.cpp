/*
 * Keeps the old bytes of a file beside it while a save overwrites it, so that a save cut short can
 * be undone. BeginJournal makes the copy before the file is changed; the same run then puts the
 * bytes back after a failure, and EndJournal removes the journal. A later run looks for journals
 * left behind, checks them and copies their bytes back. The lock on an open journal tells a save
 * still running from an interrupted one.
 */
#include "platform/save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/byte_file.h"
#include "platform/file_paths.h"
#include "platform/temporary_file.h"

namespace {

constexpr char Magic[8] = {'V', 'O', 'R', 'N', 'J', 'N', 'L', '1'};
constexpr std::size_t HeaderSize = 32;  // the magic, device, inode and length
constexpr std::size_t ChecksumSize = 8;
constexpr std::size_t ChunkSize = 64 * 1024;
constexpr const char* JournalSuffix = ".journal";

// A.VAL gets the journal .A.VAL.journal in its own directory; RollBackJournalsIn strips the dot
// and the suffix to find the target again.
Text JournalNameOf(const Text& target) { return DirectoryPart(target) + "." + BasePart(target) + JournalSuffix; }

// FNV-1a, 64 bits: enough to tell a damaged journal from a whole one.
struct Checksum {
  std::uint64_t Value = 0xcbf29ce484222325ull;
  void Add(const std::uint8_t* bytes, std::size_t count) {
    // The sum depends on the order of the bytes but not on how they are split among calls, so the
    // chunks of writer and reader need not match. The product wraps modulo 2^64.
    for (std::size_t i = 0; i < count; ++i) Value = (Value ^ bytes[i]) * 0x100000001b3ull;
  }
};

// Low byte first on every machine: 300 becomes 2C 01 and six zero bytes.
void EncodeNumber(std::uint64_t value, std::uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t DecodeNumber(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Reads exactly `count` bytes at `offset`: 0 or an errno (EIO for a file
// that ends too soon).
int ReadAt(int descriptor, std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    const ssize_t got = pread(descriptor, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;
    bytes += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return 0;
}

// Returns 0 or an errno; after an error, earlier pieces may already be in the file. A write of 0
// bytes counts as a full disk, since repeating it could loop forever.
int WriteAt(int descriptor, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    const ssize_t put = pwrite(descriptor, bytes, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put == 0 ? ENOSPC : errno;
    bytes += put;
    count -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return 0;
}

// Syncing a file does not by itself make its directory entry durable, so this follows a link or
// unlink. Errors are not reported.
void SyncDirectory(const Text& file) {
  const int directory = open(DirectoryName(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return;
  fsync(directory);
  close(directory);
}

// Writes the journal's contents for the file `file` into `journal`.
int WriteJournalContents(ByteFile& journal, int file) {
  struct stat status;
  if (fstat(file, &status) != 0) return errno;
  std::uint8_t header[HeaderSize];
  std::memcpy(header, Magic, sizeof Magic);
  EncodeNumber(status.st_dev, header + 8);
  EncodeNumber(status.st_ino, header + 16);
  EncodeNumber(static_cast<std::uint64_t>(status.st_size), header + 24);
  Checksum sum;
  // The header is summed too, so damage to the device, inode or length is noticed.
  sum.Add(header, sizeof header);
  if (WriteBytes(journal, header, sizeof header) != 0) return journal.SystemError;
  std::uint8_t chunk[ChunkSize];
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  // The length was fixed by fstat: a file that shrinks during the copy gives EIO. 150000 bytes go
  // as 65536, 65536 and 18928.
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
    if (int error = ReadAt(file, chunk, count, done)) return error;
    sum.Add(chunk, count);
    if (WriteBytes(journal, chunk, count) != 0) return journal.SystemError;
    done += count;
  }
  std::uint8_t trailer[ChecksumSize];
  EncodeNumber(sum.Value, trailer);
  // Synced before BeginJournal gives it the journal's name, so that the name does not appear ahead
  // of the contents.
  if (WriteBytes(journal, trailer, sizeof trailer) != 0 || SyncFile(journal) != 0) return journal.SystemError;
  return 0;
}

// The old bytes of a journal, checked: their length, or -1 when the journal
// is damaged. `device` and `inode` name the file it belongs to.
std::int64_t CheckJournal(int journal, std::uint64_t& device, std::uint64_t& inode) {
  struct stat status;
  std::uint8_t header[HeaderSize];
  if (fstat(journal, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  if (ReadAt(journal, header, sizeof header, 0) != 0 || std::memcmp(header, Magic, sizeof Magic) != 0) return -1;
  const std::uint64_t size = DecodeNumber(header + 24);
  // The length must fit exactly: 1000 old bytes need a journal of 32 + 1000 + 8 = 1040 bytes.
  if (static_cast<std::uint64_t>(status.st_size) != HeaderSize + size + ChecksumSize) return -1;
  Checksum sum;
  sum.Add(header, sizeof header);
  std::uint8_t chunk[ChunkSize];
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
    if (ReadAt(journal, chunk, count, HeaderSize + done) != 0) return -1;
    sum.Add(chunk, count);
    done += count;
  }
  std::uint8_t trailer[ChecksumSize];
  if (ReadAt(journal, trailer, sizeof trailer, HeaderSize + size) != 0 || DecodeNumber(trailer) != sum.Value) {
    return -1;
  }
  // Set after all checks have passed; on -1 the caller's values stay as they were.
  device = DecodeNumber(header + 8);
  inode = DecodeNumber(header + 16);
  return static_cast<std::int64_t>(size);
}

// Copies the journal's old bytes into `file` and cuts it to their length.
int CopyBack(int journal, int file, std::uint64_t size) {
  std::uint8_t chunk[ChunkSize];
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
    if (int error = ReadAt(journal, chunk, count, HeaderSize + done)) return error;
    if (int error = WriteAt(file, chunk, count, done)) return error;
    done += count;
  }
  // Cut after copying, because the interrupted save may have made the file longer: 400000 new
  // bytes over 300000 old ones leave a tail to drop. The sync comes before the caller removes the
  // journal, the one other copy of these bytes.
  if (ftruncate(file, static_cast<off_t>(size)) != 0 || fsync(file) != 0) return errno;
  return 0;
}

std::uint64_t JournalLength(int journal) {
  std::uint8_t header[HeaderSize];
  return ReadAt(journal, header, sizeof header, 0) == 0 ? DecodeNumber(header + 24) : 0;
}

RolledBackSave Outcome(const Text& target, RollBackOutcome outcome, int error = 0) {
  return RolledBackSave{target, outcome, error};
}

}  // namespace

// Must succeed before the first byte of `file` is overwritten. Returns 0 or an errno; on an error
// this call leaves no journal under the final name.
int BeginJournal(SaveJournal& journal, const Text& target, int file) {
  journal = SaveJournal{};
  // The 9 are the leading dot and the eight characters of the suffix.
  if (BasePart(target).size() + 9 > MaxTextLength) return ENAMETOOLONG;
  ByteFile written;
  Text temporary;
  if (int error = CreateTemporaryFile(written, target, 0600, temporary)) return error;
  int error = WriteJournalContents(written, file);
  const Text name = JournalNameOf(target);
  // Unlike a rename, link fails when the name exists, so another save's journal is not replaced;
  // that case is reported as EBUSY.
  if (error == 0 && link(temporary.c_str(), name.c_str()) != 0) error = errno == EEXIST ? EBUSY : errno;
  // Drops the temporary name on success and failure alike; after a successful link the contents
  // live on under the journal's name.
  unlink(temporary.c_str());
  if (error != 0) {
    CloseFile(written);
    return error;
  }
  SyncDirectory(target);
  // The descriptor stays open, and with it the lock, until EndJournal.
  journal.Descriptor = written.Descriptor;
  journal.Name = name;
  // The descriptor now belongs to `journal`, and EndJournal closes it.
  written.Descriptor = -1;
  return 0;
}

int PutBackFromJournal(const SaveJournal& journal, int file) {
  return CopyBack(journal.Descriptor, file, JournalLength(journal.Descriptor));
}

// The file must be finished and on disk, or put back, before this call, since afterwards nothing
// is left to undo it with.
void EndJournal(SaveJournal& journal) {
  if (journal.Descriptor < 0) return;
  // Removed before its lock goes, so that nobody meets it unlocked.
  unlink(journal.Name.c_str());
  // Without this a crash could bring the journal's name back, and a later run would undo a
  // completed save.
  SyncDirectory(journal.Name);
  close(journal.Descriptor);
  journal = SaveJournal{};
}

RolledBackSave RollBackInterruptedSave(const Text& target, bool* busy) {
  if (busy != nullptr) *busy = false;
  const Text name = JournalNameOf(target);
  // Looked for first: an open that fails (no descriptor left) must not pass
  // for a journal that cannot be applied.
  struct stat entry;
  if (lstat(name.c_str(), &entry) != 0 && errno == ENOENT) return Outcome(target, RollBackOutcome::NothingToDo);
  // O_NOFOLLOW refuses a symbolic link in place of the journal, and O_NONBLOCK keeps the open from
  // waiting on a special file.
  const int journal = open(name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (journal < 0) {
    return errno == ENOENT ? Outcome(target, RollBackOutcome::NothingToDo) : Outcome(target, RollBackOutcome::Failed, errno);
  }
  // A lock held elsewhere means the save is still running, so its journal and target are left
  // alone.
  if (!MarkBeingWritten(journal) && (errno == EAGAIN || errno == EACCES)) {
    close(journal);
    if (busy != nullptr) *busy = true;
    return Outcome(target, RollBackOutcome::NothingToDo);
  }
  RolledBackSave result = Outcome(target, RollBackOutcome::Restored);
  std::uint64_t device = 0, inode = 0;
  const std::int64_t size = CheckJournal(journal, device, inode);
  // A damaged journal leaves the target unopened. That case is tested first below, so errno is
  // read only after an open that failed.
  const int file = size < 0 ? -1 : open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status;
  if (size < 0) {
    result = Outcome(target, RollBackOutcome::Failed, EBADMSG);
  } else if (file < 0 && errno != ENOENT) {
    result = Outcome(target, RollBackOutcome::Failed, errno);
  } else if (file < 0 || fstat(file, &status) != 0 || status.st_dev != device || status.st_ino != inode) {
    // A file replaced under the same name has another inode; copying the old bytes into it would
    // destroy contents the journal knows nothing of.
    result = Outcome(target, RollBackOutcome::NothingToDo);  // the file it belongs to is gone
  } else if (int error = CopyBack(journal, file, static_cast<std::uint64_t>(size))) {
    result = Outcome(target, RollBackOutcome::Failed, error);
  }
  if (file >= 0) close(file);
  // After a failure the journal stays, so that a later run can try again. Otherwise it is removed
  // while still locked.
  if (result.Outcome != RollBackOutcome::Failed) {
    unlink(name.c_str());
    SyncDirectory(name);
  }
  close(journal);
  return result;
}

std::vector<RolledBackSave> RollBackJournalsIn(const Text& directory) {
  std::vector<RolledBackSave> found;
  const Text prefix = directory.empty() || directory == "." ? Text() : directory + "/";
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return found;
  // Names are collected first, because a roll-back removes entries from the directory being
  // listed.
  std::vector<Text> targets;
  const std::size_t suffix = std::strlen(JournalSuffix);
  while (const dirent* entry = readdir(listing)) {
    const Text name = entry->d_name;
    // At least one character must stand between the dot and the suffix.
    if (name.size() <= suffix + 1 || name[0] != '.' || name.compare(name.size() - suffix, suffix, JournalSuffix) != 0) {
      continue;
    }
    // For .A.VAL.journal, 14 characters, this takes 14 - 8 - 1 = 5 from position 1: A.VAL.
    targets.push_back(prefix + name.substr(1, name.size() - suffix - 1));
  }
  closedir(listing);
  for (const Text& target : targets) {
    RolledBackSave result = RollBackInterruptedSave(target);
    // Journals of running saves and of files that are gone are left out of the report.
    if (result.Outcome != RollBackOutcome::NothingToDo) found.push_back(result);
  }
  return found;
}

// Meant for Restored and Failed; any outcome but Restored gets the failure text.
Text RollBackNoticeAfterName(const RolledBackSave& save) {
  if (save.Outcome == RollBackOutcome::Restored) return ": an interrupted save was undone.";
  // RollBackInterruptedSave sets EBADMSG when CheckJournal rejects the journal, and the system's
  // wording for it would not say so.
  const Text reason = save.Error == EBADMSG ? Text("its journal is damaged") : Text(std::strerror(save.Error));
  return " may be half written by an interrupted save: " + reason;
}

Text RollBackNotice(const RolledBackSave& save) { return save.File + RollBackNoticeAfterName(save); }
