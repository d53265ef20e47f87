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
#include "platform/own_file.h"
#include "platform/system_calls.h"
#include "platform/temporary_file.h"

namespace {

constexpr char Magic[8] = {'V', 'O', 'R', 'N', 'J', 'N', 'L', '2'};
// The magic, the file's device, inode, length and owner, and its kind.
constexpr std::size_t HeaderSize = 48;
constexpr std::size_t KindSize = 8;
constexpr std::size_t ChecksumSize = 8;
// After the checksum: whether the save is done. A journal marked done is
// only left over, and is never applied.
constexpr std::size_t StateSize = 8;
constexpr char Open[StateSize] = {'O', 'P', 'E', 'N', 0, 0, 0, 0};
constexpr char Done[StateSize] = {'D', 'O', 'N', 'E', 0, 0, 0, 0};
constexpr std::size_t ChunkSize = 64 * 1024;
constexpr const char* JournalSuffix = ".journal";

// A.VAL gets the journal .A.VAL.journal in its own directory; RollBackJournalsIn strips the dot
// and the suffix to find the target again.
Text JournalNameOf(const Text& target) { return DirectoryPart(target) + "." + BasePart(target) + JournalSuffix; }

// The kind of file a journal is for: the name's extension in capitals
// ("VAL", "WGT"), at most KindSize letters, zeros after it.
void KindOf(const Text& target, std::uint8_t* kind) {
  std::memset(kind, 0, KindSize);
  const Text base = BasePart(target);
  const std::size_t dot = base.rfind('.');
  if (dot == Text::npos) return;
  for (std::size_t i = 0; i < KindSize && dot + 1 + i < base.size(); ++i) {
    const char c = base[dot + 1 + i];
    kind[i] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
}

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
    const ssize_t got = Sys.PRead(descriptor, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;
    bytes += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return 0;
}

int WriteAt(int descriptor, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
  while (count > 0) {
    const ssize_t put = Sys.PWrite(descriptor, bytes, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put == 0 ? ENOSPC : errno;
    bytes += put;
    count -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return 0;
}

void SyncDirectory(const Text& file) {
  const int directory = Sys.Open(DirectoryName(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory < 0) return;
  Sys.FSync(directory);
  Sys.Close(directory);
}

// Writes the journal's contents for the file `file` (named `target`) into
// `journal`, marked open.
int WriteJournalContents(ByteFile& journal, const Text& target, int file) {
  struct stat status;
  if (Sys.FStat(file, &status) != 0) return errno;
  std::uint8_t header[HeaderSize];
  std::memcpy(header, Magic, sizeof Magic);
  EncodeNumber(status.st_dev, header + 8);
  EncodeNumber(status.st_ino, header + 16);
  EncodeNumber(static_cast<std::uint64_t>(status.st_size), header + 24);
  EncodeNumber(status.st_uid, header + 32);
  KindOf(target, header + 40);
  Checksum sum;
  sum.Add(header, sizeof header);
  if (WriteBytes(journal, header, sizeof header) != 0) return journal.SystemError;
  std::uint8_t chunk[ChunkSize];
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
    if (int error = ReadAt(file, chunk, count, done)) return error;
    sum.Add(chunk, count);
    if (WriteBytes(journal, chunk, count) != 0) return journal.SystemError;
    done += count;
  }
  std::uint8_t trailer[ChecksumSize];
  EncodeNumber(sum.Value, trailer);
  if (WriteBytes(journal, trailer, sizeof trailer) != 0 ||
      WriteBytes(journal, reinterpret_cast<const std::uint8_t*>(Open), StateSize) != 0 || SyncFile(journal) != 0) {
    return journal.SystemError;
  }
  return 0;
}

// What a whole journal says.
struct JournalRecord {
  std::uint64_t Device = 0, Inode = 0;  // the file it belongs to
  std::uint64_t Owner = 0;              // the file's owner at the save
  std::uint8_t Kind[KindSize] = {};
  bool Done = false;                    // the save ended well
};

// The old bytes of a journal, checked: their length, or -1 when the journal
// is damaged. `record` says what it is for.
std::int64_t CheckJournal(int journal, JournalRecord& record) {
  struct stat status;
  std::uint8_t header[HeaderSize];
  if (Sys.FStat(journal, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  if (ReadAt(journal, header, sizeof header, 0) != 0 || std::memcmp(header, Magic, sizeof Magic) != 0) return -1;
  const std::uint64_t size = DecodeNumber(header + 24);
  if (static_cast<std::uint64_t>(status.st_size) != HeaderSize + size + ChecksumSize + StateSize) return -1;
  Checksum sum;
  sum.Add(header, sizeof header);
  std::uint8_t chunk[ChunkSize];
  for (std::uint64_t done = 0; done < size;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkSize, size - done));
    if (ReadAt(journal, chunk, count, HeaderSize + done) != 0) return -1;
    sum.Add(chunk, count);
    done += count;
  }
  std::uint8_t trailer[ChecksumSize + StateSize];
  if (ReadAt(journal, trailer, sizeof trailer, HeaderSize + size) != 0 || DecodeNumber(trailer) != sum.Value) {
    return -1;
  }
  const bool open = std::memcmp(trailer + ChecksumSize, Open, StateSize) == 0;
  record.Done = std::memcmp(trailer + ChecksumSize, Done, StateSize) == 0;
  if (!open && !record.Done) return -1;
  record.Device = DecodeNumber(header + 8);
  record.Inode = DecodeNumber(header + 16);
  record.Owner = DecodeNumber(header + 32);
  std::memcpy(record.Kind, header + 40, KindSize);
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
  if (Sys.FTruncate(file, static_cast<off_t>(size)) != 0 || Sys.FSync(file) != 0) return errno;
  return 0;
}

std::uint64_t JournalLength(int journal) {
  std::uint8_t header[HeaderSize];
  return ReadAt(journal, header, sizeof header, 0) == 0 ? DecodeNumber(header + 24) : 0;
}

RolledBackSave Outcome(const Text& target, RollBackOutcome outcome, int error = 0) {
  return RolledBackSave{target, outcome, error, Text(), Text()};
}

RolledBackSave SetAside(const Text& target, const Text& journal, const Text& problem) {
  return RolledBackSave{target, RollBackOutcome::SetAside, 0, journal, problem};
}

void RemoveJournal(const Text& name) {
  Sys.Unlink(name.c_str());
  SyncDirectory(name);
}

// Applies the checked journal `journal` of `target` (`size` old bytes).
RolledBackSave Apply(const Text& target, const Text& name, int journal, const JournalRecord& record,
                     std::int64_t size) {
  std::uint8_t kind[KindSize];
  KindOf(target, kind);
  if (std::memcmp(kind, record.Kind, KindSize) != 0) {
    return SetAside(target, name, "it is for another kind of file");
  }
  const int file = Sys.Open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (file < 0) {
    if (errno != ENOENT) return Outcome(target, RollBackOutcome::Failed, errno);
    RemoveJournal(name);  // the file it belongs to is gone
    return Outcome(target, RollBackOutcome::NothingToDo);
  }
  struct stat status;
  RolledBackSave result = Outcome(target, RollBackOutcome::Restored);
  if (Sys.FStat(file, &status) != 0) {
    result = Outcome(target, RollBackOutcome::Failed, errno);
  } else if (status.st_dev != record.Device || status.st_ino != record.Inode) {
    RemoveJournal(name);  // the file it belonged to has been replaced since
    result = Outcome(target, RollBackOutcome::NothingToDo);
  } else if (status.st_uid != record.Owner) {
    result = SetAside(target, name, "the file's owner has changed");
  } else if (int error = CopyBack(journal, file, static_cast<std::uint64_t>(size))) {
    result = Outcome(target, RollBackOutcome::Failed, error);
  } else {
    RemoveJournal(name);
  }
  Sys.Close(file);
  return result;
}

}  // namespace

int BeginJournal(SaveJournal& journal, const Text& target, int file) {
  journal = SaveJournal{};
  if (BasePart(target).size() + 9 > MaxTextLength) return ENAMETOOLONG;
  ByteFile written;
  Text temporary;
  if (int error = CreateTemporaryFile(written, target, 0600, temporary)) return error;
  int error = WriteJournalContents(written, target, file);
  const Text name = JournalNameOf(target);
  if (error == 0 && Sys.Link(temporary.c_str(), name.c_str()) != 0) {
    error = errno;
    // Another save's journal, or one set aside that is not ours to apply.
    if (error == EEXIST) error = AnotherSaveRuns(target) ? EBUSY : EEXIST;
  }
  Sys.Unlink(temporary.c_str());
  if (error != 0) {
    CloseFile(written);
    return error;
  }
  SyncDirectory(target);
  // The descriptor stays open, and with it the lock, until EndJournal.
  journal.Descriptor = written.Descriptor;
  journal.Name = name;
  written.Descriptor = -1;
  return 0;
}

int PutBackFromJournal(const SaveJournal& journal, int file) {
  return CopyBack(journal.Descriptor, file, JournalLength(journal.Descriptor));
}

int CommitJournal(const SaveJournal& journal) {
  if (journal.Descriptor < 0) return 0;
  struct stat status;
  if (Sys.FStat(journal.Descriptor, &status) != 0) return errno;
  if (int error = WriteAt(journal.Descriptor, reinterpret_cast<const std::uint8_t*>(Done), StateSize,
                          static_cast<std::uint64_t>(status.st_size) - StateSize)) {
    return error;
  }
  return Sys.FSync(journal.Descriptor) == 0 ? 0 : errno;
}

bool AnotherSaveRuns(const Text& target) {
  const OwnFile journal = OpenOwnFile(JournalNameOf(target), O_RDONLY);
  if (journal.Descriptor < 0) return false;
  const bool running = BeingWrittenElsewhere(journal.Descriptor);
  Sys.Close(journal.Descriptor);
  return running;
}

void EndJournal(SaveJournal& journal) {
  if (journal.Descriptor < 0) return;
  // Removed before its lock goes, so that nobody meets it unlocked.
  Sys.Unlink(journal.Name.c_str());
  SyncDirectory(journal.Name);
  Sys.Close(journal.Descriptor);
  journal = SaveJournal{};
}

RolledBackSave RollBackInterruptedSave(const Text& target, bool* busy) {
  if (busy != nullptr) *busy = false;
  const Text name = JournalNameOf(target);
  // Looked for first: an open that fails (no descriptor left) must not pass
  // for a journal that cannot be applied.
  struct stat entry;
  if (lstat(name.c_str(), &entry) != 0 && errno == ENOENT) return Outcome(target, RollBackOutcome::NothingToDo);
  // A journal rewrites its file: one that another user could have put there
  // is left where it stands and never taken at its word.
  const OwnFile journal = OpenOwnFile(name, O_RDWR);
  if (!journal.Problem.empty()) return SetAside(target, name, journal.Problem);
  if (journal.Descriptor < 0) {
    return journal.Error == ENOENT ? Outcome(target, RollBackOutcome::NothingToDo)
                                   : Outcome(target, RollBackOutcome::Failed, journal.Error);
  }
  if (!MarkBeingWritten(journal.Descriptor) && (errno == EAGAIN || errno == EACCES)) {
    Sys.Close(journal.Descriptor);
    if (busy != nullptr) *busy = true;
    return Outcome(target, RollBackOutcome::NothingToDo);
  }
  JournalRecord record;
  const std::int64_t size = CheckJournal(journal.Descriptor, record);
  RolledBackSave result = Outcome(target, RollBackOutcome::NothingToDo);
  if (size < 0) {
    result = Outcome(target, RollBackOutcome::Failed, EBADMSG);
  } else if (record.Done) {
    RemoveJournal(name);  // its save ended well; only the removal failed
  } else {
    result = Apply(target, name, journal.Descriptor, record, size);
  }
  Sys.Close(journal.Descriptor);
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

Text RollBackNoticeAfterName(const RolledBackSave& save) {
  if (save.Outcome == RollBackOutcome::Restored) return ": an interrupted save was undone.";
  if (save.Outcome == RollBackOutcome::SetAside) {
    return ": " + BasePart(save.Journal) + " set aside: " + save.Problem + ".";
  }
  const Text reason = save.Error == EBADMSG ? Text("its journal is damaged") : Text(std::strerror(save.Error));
  return " may be half written by an interrupted save: " + reason;
}

Text RollBackNotice(const RolledBackSave& save) { return save.File + RollBackNoticeAfterName(save); }
