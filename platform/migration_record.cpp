/*
 * Replaces several files as one step by replaying a record kept on disk. The record holds
 * checksums instead of progress: a replay compares each target with its old and new sums to see
 * what is left to do, so it can start after a kill at an arbitrary point. CarryOutMigrationRecord
 * opens and locks the record, decodes it and passes it to CarryOut, which looks at the targets
 * first and then either undoes the step or moves the files. The temporary files must be complete
 * before WriteMigrationRecord publishes their names, and the record is unlinked after them because
 * nothing else names them. RollForwardMigrations gathers the record names of a directory and runs
 * them one after another.
 */
#include "platform/migration_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/byte_file.h"
#include "platform/directory.h"
#include "platform/file_paths.h"
#include "platform/held_signals.h"
#include "platform/own_file.h"
#include "platform/system_calls.h"
#include "platform/temporary_file.h"

namespace {

// Eight characters without a terminating zero, so it is written and compared by sizeof and the
// first field of a record starts at offset 8.
constexpr char Magic[8] = {'V', 'O', 'R', 'N', 'M', 'I', 'G', '1'};
constexpr const char* RecordSuffix = ".migration";

// A running sum: bytes may be added in pieces of whatever length with the same result, so sums
// taken over 64 kB reads agree with BytesChecksum over a whole string. The cast to an unsigned
// byte keeps values from 0x80 up from being sign-extended into the upper bits.
struct Checksum {
  std::uint64_t Value = 0xcbf29ce484222325ull;
  void Add(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Value = (Value ^ static_cast<std::uint8_t>(bytes[i])) * 0x100000001b3ull;
  }
};

// Least significant byte first, whatever the machine's own order: 258 in 4 bytes becomes 02 01 00
// 00.
void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A 4-byte length and then the bytes, with no terminator: "A.WGT" takes 9 bytes.
void PutText(std::string& out, const Text& text) {
  PutNumber(out, text.size(), 4);
  out += text;
}

// Reads the fields of a record in order; any read past the end marks it bad.
struct Reader {
  // A reference, so the string must outlive the reader.
  const std::string& Bytes;
  std::size_t At = 0;
  bool Bad = false;

  // After a failed read At stays where it was and the result is 0. Bad is never cleared again, so
  // a caller may read several fields and test it once at the end.
  std::uint64_t Number(int bytes) {
    // At never passes the end, so this subtraction cannot wrap below zero.
    if (Bytes.size() - At < static_cast<std::size_t>(bytes)) {
      Bad = true;
      return 0;
    }
    std::uint64_t value = 0;
    // Highest byte first, the mirror of PutNumber: for 02 01 00 00 the value goes 0, 0, 1, 258.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(Bytes[At + i]);
    At += static_cast<std::size_t>(bytes);
    return value;
  }
  Text Piece() {
    const std::uint64_t size = Number(4);
    // Bad is tested first because a failed length read returns 0, which would otherwise pass for
    // an empty text. The length is checked against what is left before it is used.
    if (Bad || Bytes.size() - At < size) {
      Bad = true;
      return Text();
    }
    Text text = Bytes.substr(At, size);
    At += size;
    return text;
  }
};

// Decode reads these fields back in exactly this order and with these widths, so the two must
// change together. Each file takes 42 bytes (1 + 1 + 4 * 8, and two 4-byte lengths) besides its
// two names.
std::string Encode(const MigrationRecord& record) {
  std::string out(Magic, sizeof Magic);
  PutNumber(out, record.Files.size(), 4);
  for (const RecordedFile& file : record.Files) {
    PutNumber(out, static_cast<std::uint8_t>(file.Role), 1);
    PutNumber(out, file.HadOld ? 1 : 0, 1);
    PutNumber(out, file.OldSum, 8);
    PutNumber(out, file.NewSum, 8);
    PutNumber(out, file.TemporaryDevice, 8);
    PutNumber(out, file.TemporaryInode, 8);
    PutText(out, file.Target);
    PutText(out, file.Temporary);
  }
  PutText(out, record.OldTree);
  PutText(out, record.NewTree);
  // The sum is computed before PutNumber appends to the string, so it covers everything ahead of
  // it and not itself.
  PutNumber(out, BytesChecksum(out), 8);
  return out;
}

bool Decode(const std::string& bytes, MigrationRecord& record) {
  // At least 16 bytes, the magic and the trailing sum, so that the subtractions of 8 below cannot
  // wrap.
  if (bytes.size() < sizeof Magic + 8 || bytes.compare(0, sizeof Magic, Magic, sizeof Magic) != 0) return false;
  const std::string body = bytes.substr(0, bytes.size() - 8);
  Reader trailer{bytes, bytes.size() - 8};
  // The whole body is verified before a field is interpreted, so a cut or altered record is
  // refused before its file count is used.
  if (trailer.Number(8) != BytesChecksum(body)) return false;
  Reader reader{body, sizeof Magic};
  const std::uint64_t count = reader.Number(4);
  record = MigrationRecord{};
  // The loop stops at the first read past the end, however large the count is. The record may then
  // hold a partly filled file, so callers must not use it when false is returned.
  for (std::uint64_t i = 0; i < count && !reader.Bad; ++i) {
    RecordedFile file;
    const std::uint64_t role = reader.Number(1);
    // Values is the highest role, so 3 and above are refused before the cast. A role added after
    // it needs this bound moved.
    if (role > static_cast<std::uint8_t>(RecordedRole::Values)) return false;
    file.Role = static_cast<RecordedRole>(role);
    file.HadOld = reader.Number(1) != 0;
    file.OldSum = reader.Number(8);
    file.NewSum = reader.Number(8);
    file.TemporaryDevice = reader.Number(8);
    file.TemporaryInode = reader.Number(8);
    file.Target = reader.Piece();
    file.Temporary = reader.Piece();
    record.Files.push_back(std::move(file));
  }
  record.OldTree = reader.Piece();
  record.NewTree = reader.Piece();
  // Bytes left over after the last field make the record bad just as missing ones do.
  return !reader.Bad && reader.At == body.size();
}

// Opens the temporary file that the record names for `file`: never through
// a link, only a regular file, and only the very file the record's writer
// made (its device and inode), or in a record without them one of the
// runner or of root. -1 otherwise.
int OpenTemporary(const Text& record, const RecordedFile& file) {
  const Text path = ResolvedFromRecord(record, file.Temporary);
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe. The checks below
  // look at the open descriptor, so they hold for the file that is then read, even if the name
  // changes meanwhile.
  const int descriptor = Sys.Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  struct stat status;
  const bool recorded = file.TemporaryDevice != 0 || file.TemporaryInode != 0;
  const bool trusted = Sys.FStat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                       (recorded ? status.st_dev == file.TemporaryDevice && status.st_ino == file.TemporaryInode
                                 : OwnerTrusted(status.st_uid));
  if (trusted) return descriptor;
  Sys.Close(descriptor);
  return -1;
}

// Reads from the current offset to the end, so the caller places the offset first. Returns 0 or
// the errno; after an error the bytes read so far remain in the string.
int ReadAll(int descriptor, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = Sys.Read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Starts at the current offset and leaves it at the end, unlike DescriptorChecksum. The sum is set
// only on success.
int ChecksumOf(int descriptor, std::uint64_t& sum) {
  Checksum checksum;
  char buffer[65536];
  for (;;) {
    const ssize_t got = Sys.Read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    checksum.Add(buffer, static_cast<std::size_t>(got));
  }
  sum = checksum.Value;
  return 0;
}

// Whether the record's temporary file for `file` is there, its own, and
// holds the new bytes.
bool TemporaryReady(const Text& record, const RecordedFile& file) {
  const int descriptor = OpenTemporary(record, file);
  if (descriptor < 0) return false;
  std::uint64_t sum = 0;
  const bool ready = ChecksumOf(descriptor, sum) == 0 && sum == file.NewSum;
  Sys.Close(descriptor);
  return ready;
}

// Takes the path of a file and flushes the directory it is in, which is what puts a rename or an
// unlink itself on disk. This is best effort: a failure is not reported.
void SyncDirectory(const Text& path) {
  const int directory = Sys.Open(DirectoryName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory < 0) return;
  Sys.FSync(directory);
  Sys.Close(directory);
}

// A backup takes a name of its own and never replaces a file: where its name
// was taken meanwhile, the next number after it.
int LinkBackup(const Text& temporary, const Text& target) {
  Text name = target;
  // The start of the trailing digits: for "X.VAL.1" it is 6, the number is 1, and the next name
  // tried is "X.VAL.2". Without trailing digits it equals the size of the name.
  const std::size_t digits = target.find_last_not_of("0123456789") + 1;
  unsigned long number = digits < target.size() ? std::stoul(target.substr(digits)) : 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // A hard link fails with EEXIST where a rename would replace the file. A kill between link and
    // unlink leaves both names; the replay then finds the target new, and RemoveTemporaries clears
    // the other.
    if (Sys.Link(temporary.c_str(), name.c_str()) == 0) return Sys.Unlink(temporary.c_str()) == 0 ? 0 : errno;
    // Trying another name helps only where the name was taken and has a number to raise.
    if (errno != EEXIST || digits == target.size()) return errno;
    name = target.substr(0, digits) + std::to_string(++number);
  }
  return EEXIST;
}

// Old means as the record expects it before the move: the old bytes, or no file where there was
// none. Other covers whatever else is found, including a target that cannot be read.
enum class TargetState : std::uint8_t { New, Old, Other };

// Hands back the errno as well, so that Obstacle can tell a target that cannot be read from one
// with unexpected bytes.
TargetState StateOf(const Text& record, const RecordedFile& file, int& error) {
  std::uint64_t sum = 0;
  error = FileChecksum(ResolvedFromRecord(record, file.Target), sum);
  // Tested before the old sum, so a target whose old and new bytes are the same counts as done.
  if (error == 0 && sum == file.NewSum) return TargetState::New;
  if (error == ENOENT) return file.HadOld ? TargetState::Other : TargetState::Old;
  if (error == 0 && file.HadOld && sum == file.OldSum) return TargetState::Old;
  return TargetState::Other;
}

RolledForwardMigration Outcome(const Text& record, MigrationOutcome outcome, const Text& why = Text()) {
  RolledForwardMigration result;
  result.Record = record;
  result.Outcome = outcome;
  result.Why = why;
  return result;
}

// Undoes MigrationRecordName: "d/.CARS.WGT.migration" gives "d/CARS.WGT".
Text DisplayName(const Text& record) {
  Text base = BasePart(record);
  if (!base.empty() && base[0] == '.') base.erase(0, 1);
  const std::size_t suffix = std::strlen(RecordSuffix);
  if (base.size() > suffix) base.erase(base.size() - suffix);
  return DirectoryPart(record) + base;
}

// Removes the step's temporary files that are still there and its own.
void RemoveTemporaries(const Text& name, const MigrationRecord& record) {
  for (const RecordedFile& file : record.Files) {
    // The open serves as a check: a name that now leads to a file OpenTemporary refuses is left
    // alone.
    const int descriptor = OpenTemporary(name, file);
    if (descriptor >= 0) {
      Sys.Close(descriptor);
      Sys.Unlink(ResolvedFromRecord(name, file.Temporary).c_str());
    }
  }
}

// Takes the record's step back: neither the tree nor a values file has
// moved, so the old state stands once the new versions are gone.
RolledForwardMigration Undo(const Text& name, const MigrationRecord& record) {
  // The record goes after the files it names: a kill in between leaves it in place, and the next
  // start finds new versions missing and undoes the step again. Backups that already have their
  // names stay.
  RemoveTemporaries(name, record);
  Sys.Unlink(name.c_str());
  SyncDirectory(name);
  return Outcome(name, MigrationOutcome::Undone);
}

int ReadOpenRecord(int descriptor, MigrationRecord& record) {
  std::string bytes;
  // Reads through the descriptor that was checked and locked instead of opening the name a second
  // time.
  if (Sys.Seek(descriptor, 0, SEEK_SET) != 0) return errno;
  if (int error = ReadAll(descriptor, bytes)) return error;
  return Decode(bytes, record) ? 0 : EBADMSG;
}

// Waits until no other process carries the record out, then holds it; a
// record that is gone by then was finished by that process.
int HoldRecord(int descriptor) {
  // Start and length stay 0, which locks the whole file. The lock belongs to this open file and
  // not to the process, so it lasts until the descriptor is closed, and l_pid must be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fcntl(descriptor, F_OFD_SETLKW, &lock) != 0) {
    if (errno != EINTR) return errno;
  }
  struct stat status;
  if (Sys.FStat(descriptor, &status) != 0) return errno;
  // No links left means that the holder of the lock unlinked the record while this process waited;
  // Unread reports that ENOENT as Finished.
  return status.st_nlink == 0 ? ENOENT : 0;
}

// A record that could not be read: gone (finished by another process),
// another user's (set aside), or one that cannot be trusted to be whole.
RolledForwardMigration Unread(const Text& name, int error) {
  if (error == ENOENT) return Outcome(name, MigrationOutcome::Finished);
  if (error == EPERM) return Outcome(name, MigrationOutcome::SetAside, "it is not a regular file of this user's or root's");
  return Outcome(name, MigrationOutcome::Unfinished,
                 error == EBADMSG ? Text("the record is damaged") : Text(std::strerror(error)));
}

Text FinishCommand(const Text& name, const MigrationRecord& record, const std::vector<Text>& stuck) {
  Text command = "vornwgt migrate " + ResolvedFromRecord(name, record.OldTree) + " " +
                 ResolvedFromRecord(name, record.NewTree);
  for (const Text& file : stuck) command += " " + file;
  return command;
}

// Why the file of the record cannot be given its new bytes, or empty when
// it holds them already or its new version waits beside it. A backup whose
// name was taken meanwhile takes the next free one, so that only a lost or
// damaged new version stops it.
Text Obstacle(const Text& name, const RecordedFile& file, TargetState& state) {
  int error = 0;
  state = StateOf(name, file, error);
  // With no error there is a readable file under the backup's name that is not the backup. Calling
  // it Old sends it on to LinkBackup, which picks the next number; an unreadable one remains an
  // obstacle.
  if (state == TargetState::Other && file.Role == RecordedRole::Backup && error == 0) state = TargetState::Old;
  if (state == TargetState::New) return Text();
  if (state == TargetState::Other) {
    // ENOENT here means that a target which existed when the record was written is gone, which
    // counts as a change.
    return error != 0 && error != ENOENT ? Text(std::strerror(error)) : Text("it was changed by another program");
  }
  if (!TemporaryReady(name, file)) return "its new version " + ResolvedFromRecord(name, file.Temporary) +
                                            " is missing or damaged";
  return Text();
}

// Gives the file its new bytes: a backup its name, any other file its place.
Text MoveIntoPlace(const Text& name, const RecordedFile& file) {
  const Text target = ResolvedFromRecord(name, file.Target);
  const Text temporary = ResolvedFromRecord(name, file.Temporary);
  if (file.Role == RecordedRole::Backup) {
    const int failed = LinkBackup(temporary, target);
    return failed != 0 ? Text(std::strerror(failed)) : Text();
  }
  // The rename swaps the file in one step, so a reader meets either the old or the new bytes.
  // Flushing after each one asks for the tree's move to reach the disk before those of the values
  // files.
  if (Sys.Rename(temporary.c_str(), target.c_str()) != 0) return std::strerror(errno);
  SyncDirectory(target);
  return Text();
}

// Every file is looked at before any moves: where one cannot be given its
// new bytes and neither the tree nor a values file has moved yet, the step
// is undone; once one has, there is no way back, and the rest are moved as
// far as they can be.
RolledForwardMigration CarryOut(const Text& name, const MigrationRecord& record) {
  std::vector<TargetState> states(record.Files.size());
  std::vector<Text> obstacles(record.Files.size());
  bool blocked = false;
  bool moved = false;
  for (std::size_t i = 0; i < record.Files.size(); ++i) {
    obstacles[i] = Obstacle(name, record.Files[i], states[i]);
    blocked = blocked || !obstacles[i].empty();
    // A backup in place changes nothing that is read with the tree, so it does not rule out
    // undoing.
    moved = moved || (states[i] == TargetState::New && record.Files[i].Role != RecordedRole::Backup);
  }
  // The one place where undoing is decided. A move that fails in the loop below ends as Unfinished
  // instead. Say the tree is new, X.VAL is ready and Y.VAL has lost its new version: blocked and
  // moved are both true, so X.VAL is moved and Y.VAL is reported stuck.
  if (blocked && !moved) return Undo(name, record);
  RolledForwardMigration result = Outcome(name, MigrationOutcome::Finished);
  for (std::size_t i = 0; i < record.Files.size(); ++i) {
    const RecordedFile& file = record.Files[i];
    Text why = obstacles[i];
    if (why.empty() && states[i] != TargetState::New) why = MoveIntoPlace(name, file);
    if (why.empty()) continue;
    const Text target = ResolvedFromRecord(name, file.Target);
    if (result.Stuck.empty()) result.Why = target + ": " + why;
    result.Stuck.push_back(target);
  }
  // Returns before the cleanup, so the record and the remaining temporary files are there for the
  // next attempt.
  if (!result.Stuck.empty()) {
    result.Outcome = MigrationOutcome::Unfinished;
    result.Finish = FinishCommand(name, record, result.Stuck);
    result.OldTree = ResolvedFromRecord(name, record.OldTree);
    return result;
  }
  // Catches temporary files whose target was already new. They go before the record, which alone
  // knows their names.
  RemoveTemporaries(name, record);
  Sys.Unlink(name.c_str());
  SyncDirectory(name);
  return result;
}

}  // namespace

std::uint64_t BytesChecksum(const std::string& bytes) {
  Checksum checksum;
  checksum.Add(bytes.data(), bytes.size());
  return checksum.Value;
}

int DescriptorChecksum(int descriptor, std::uint64_t& sum) {
  Checksum checksum;
  char buffer[65536];
  // The position is kept here and advanced by what was actually read, so short reads leave no gap.
  for (off_t at = 0;;) {
    const ssize_t got = Sys.PRead(descriptor, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    checksum.Add(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  sum = checksum.Value;
  return 0;
}

// An errno from the open is passed on unchanged: StateOf needs ENOENT to tell an absent target
// from an unreadable one.
int FileChecksum(const Text& path, std::uint64_t& sum) {
  const int descriptor = OpenRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  const int error = ChecksumOf(descriptor, sum);
  Sys.Close(descriptor);
  return error;
}

Text MigrationRecordName(const Text& file) { return DirectoryPart(file) + "." + BasePart(file) + RecordSuffix; }

// Works on the names alone and follows no links. For the record "d/.CARS.WGT.migration",
// "d/ANNA.VAL" becomes "ANNA.VAL" and "e/X.VAL" becomes "../e/X.VAL". Where no relative form
// exists the absolute path is stored, which ResolvedFromRecord returns as it is.
Text RelativeToRecord(const Text& record, const Text& path) {
  namespace fs = std::filesystem;
  std::error_code fault;
  const fs::path directory = fs::absolute(DirectoryName(record), fault).lexically_normal();
  const fs::path whole = fs::absolute(path, fault).lexically_normal();
  const fs::path relative = whole.lexically_relative(directory);
  return relative.empty() ? whole.string() : relative.string();
}

// The result depends on how the record is named now, not on the directory its writer ran in. From
// "d/.CARS.WGT.migration", "../e/X.VAL" gives "e/X.VAL".
Text ResolvedFromRecord(const Text& record, const Text& path) {
  if (!path.empty() && path[0] == '/') return path;
  return (std::filesystem::path(DirectoryPart(record)) / path).lexically_normal().string();
}

int WriteMigrationRecord(const Text& name, const MigrationRecord& record) {
  const std::string bytes = Encode(record);
  RemoveLeftOverTemporaryFiles(name);
  ByteFile file;
  Text temporary;
  if (int error = CreateTemporaryFile(file, name, 0600, temporary)) return error;
  int error = WriteBytes(file, bytes.data(), bytes.size()) != 0 ? file.SystemError : 0;
  // Flushed before the rename, so that the record's name does not reach the disk ahead of its
  // bytes.
  if (error == 0 && SyncFile(file) != 0) error = file.SystemError;
  // Closed whatever failed before, but the first error is the one kept. EIO stands in when the
  // close fails without leaving an error code.
  const int closed = CloseFile(file);
  if (error == 0 && closed != 0) error = file.SystemError != 0 ? file.SystemError : EIO;
  if (error == 0 && RenameFile(temporary, name) != 0) error = errno;
  if (error != 0) {
    DeleteFile(temporary);
    return error;
  }
  // The new name should be on disk before the caller starts to move targets.
  SyncDirectory(name);
  return 0;
}

// Takes no lock and changes nothing, so another process may finish and remove the record right
// after it was read.
int ReadMigrationRecord(const Text& name, MigrationRecord& record) {
  const OwnFile file = OpenOwnFile(name, O_RDONLY);
  if (file.Descriptor < 0) return file.Problem.empty() ? file.Error : EPERM;
  const int error = ReadOpenRecord(file.Descriptor, record);
  Sys.Close(file.Descriptor);
  return error;
}

RolledForwardMigration CarryOutMigrationRecord(const Text& name) {
  // Declared first, so it is destroyed last and covers the whole step, including the closing of
  // the descriptor.
  const EndSignalsHeld held;
  // Opened for writing although its bytes are not changed: the write lock in HoldRecord requires
  // it.
  const OwnFile file = OpenOwnFile(name, O_RDWR);
  if (file.Descriptor < 0) {
    if (!file.Problem.empty()) return Outcome(name, MigrationOutcome::SetAside, file.Problem);
    return Unread(name, file.Error);
  }
  MigrationRecord record;
  // Two processes that meet one record take turns; the second finds it gone.
  int error = HoldRecord(file.Descriptor);
  if (error == 0) error = ReadOpenRecord(file.Descriptor, record);
  const RolledForwardMigration result = error == 0 ? CarryOut(name, record) : Unread(name, error);
  // Closing releases the lock. By then a finished or undone record has been unlinked, which is
  // what a waiting process checks for.
  Sys.Close(file.Descriptor);
  return result;
}

std::vector<RolledForwardMigration> RollForwardMigrations(const Text& directory, const std::vector<Text>& patterns) {
  std::vector<Text> directories{directory.empty() ? Text(".") : directory};
  // For the current directory the names get no "./" in front, so notices and commands show them
  // plainly.
  const Text prefix = directories[0] == "." ? Text() : directories[0] + "/";
  std::vector<Text> records;
  DIR* listing = opendir(directories[0].c_str());
  if (listing == nullptr) return {};
  std::vector<Text> links;
  while (const dirent* entry = readdir(listing)) {
    const std::string entryName = entry->d_name;
    const std::size_t suffix = std::strlen(RecordSuffix);
    // Longer than the dot and the suffix together (11 characters), so at least one character of a
    // file name lies between them.
    if (entryName.size() > suffix + 1 && entryName[0] == '.' &&
        entryName.compare(entryName.size() - suffix, suffix, RecordSuffix) == 0) {
      records.push_back(prefix + entryName);
    }
    bool wanted = false;
    for (const Text& pattern : patterns) wanted = wanted || MatchesPattern(entryName, pattern);
    struct stat status;
    // Only links matter here: the record of an ordinary file is in this directory and is found by
    // its own name.
    if (wanted && lstat((prefix + entryName).c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      links.push_back(prefix + entryName);
    }
  }
  // Records are carried out after the listing is closed, since doing so renames and removes
  // entries of this directory.
  closedir(listing);
  for (const Text& link : links) {
    Text target;
    // A link within the directory is skipped because the listing already found its target's
    // record. For "LINK.WGT" leading to "sub/A.WGT" the record looked for is
    // "sub/.A.WGT.migration".
    if (FollowLinks(link, target) != 0 || DirectoryName(target) == DirectoryName(link)) continue;
    const Text record = MigrationRecordName(target);
    struct stat status;
    // lstat also finds a record that is itself a link, so that CarryOutMigrationRecord can judge
    // it instead of it passing unseen.
    if (lstat(record.c_str(), &status) == 0) records.push_back(record);
  }
  std::vector<RolledForwardMigration> outcomes;
  for (const Text& record : records) outcomes.push_back(CarryOutMigrationRecord(record));
  return outcomes;
}

// Records set aside do not count, so another user's record does not stop the programs.
bool AnyUnfinished(const std::vector<RolledForwardMigration>& migrations) {
  for (const RolledForwardMigration& migration : migrations) {
    if (migration.Outcome == MigrationOutcome::Unfinished) return true;
  }
  return false;
}

Text MigrationNotice(const RolledForwardMigration& migration) {
  const Text file = DisplayName(migration.Record);
  switch (migration.Outcome) {
    case MigrationOutcome::Finished:
      return file + ": an interrupted migration was finished; the values files follow its tree.";
    case MigrationOutcome::Undone:
      return file + ": an interrupted migration was undone before any value moved.";
    case MigrationOutcome::Unfinished:
      // Finish is empty when the record could not be read: its trees and targets are then unknown
      // and no command can be given.
      if (migration.Finish.empty()) {
        return "an interrupted migration of " + file + " cannot be finished (" + migration.Why +
               "); check its files, then remove " + migration.Record;
      }
      return "an interrupted migration of " + file + " cannot be finished (" + migration.Why + "); '" +
             migration.Finish + "' finishes it";
    case MigrationOutcome::SetAside:
      return migration.Record + ": set aside, not a migration of this user's (" + migration.Why + ")";
  }
  return Text();
}

bool FinishMigrationsBeforeReading(const char* program, std::FILE* err) {
  const std::vector<RolledForwardMigration> migrations = RollForwardMigrations(".", {"*.VAL", "*.WGT"});
  for (const RolledForwardMigration& migration : migrations) {
    std::fprintf(err, "%s: %s\n", program, MigrationNotice(migration).c_str());
  }
  // Notices for finished, undone and set-aside records have been written by now, but they do not
  // keep the program from reading.
  if (!AnyUnfinished(migrations)) return true;
  std::fprintf(err, "%s: no values file is read while a migration is unfinished\n", program);
  return false;
}
