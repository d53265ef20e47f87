/*
 * Opens, reads, writes, renames and deletes files through POSIX descriptors, with one 64 KB buffer
 * in each record serving either reading or writing. Start and End bound the unread bytes while
 * reading; while writing, End counts the bytes waiting for the system. An open or create call has
 * to succeed first, since Prepare sets up the buffer; data calls follow, and CloseFile flushes and
 * releases both. Failures on a record go through Fail, which keeps errno there while the code
 * returns to the caller or to a Must form, which passes it to RunError.
 */
#include "platform/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/run_error.h"
#include "platform/system_calls.h"

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

// Callers may pass errno itself as the code: it is read before the body runs, so the answer and
// SystemError then agree. With ReadFaultCode or WriteFaultCode, SystemError is where the system's
// cause survives.
int Fail(ByteFile& file, int code) {
  file.SystemError = errno;
  return code;
}

// Runs after a successful open, so a failed one leaves the name and buffer as they were. The old
// descriptor is overwritten without being closed, so a record in use needs CloseFile first.
void Prepare(ByteFile& file, int descriptor, const Text& name, bool writing) {
  file.Descriptor = descriptor;
  file.Name = name;
  file.Buffer.resize(BufferSize);
  file.Start = 0;
  file.End = 0;
  file.Writing = writing;
  file.SystemError = 0;
}

// Reads until count bytes have come or the file ends; returns the bytes read,
// or -1 on a system error.
long ReadFully(int descriptor, std::uint8_t* destination, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(descriptor, destination + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

// One write may take just part of the bytes, so source and count move on by what was taken: of 100
// bytes with 60 taken, the next call offers the last 40.
bool WriteFully(int descriptor, const std::uint8_t* source, std::size_t count) {
  while (count > 0) {
    const ssize_t put = Sys.Write(descriptor, source, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing sets no errno, so a cause is supplied for Fail to record.
      if (put == 0) errno = ENOSPC;
      return false;
    }
    source += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

Text Place(const char* operation, const ByteFile& file) {
  return Text(operation) + " in " + file.Name;
}

}  // namespace

const int NotRegularFileError = ENXIO;

int OpenRegularFile(const char* name, int flags) { return OpenRegularFileAt(AT_FDCWD, name, flags); }

int OpenRegularFileAt(int directory, const char* name, int flags) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting. The type is checked on the
  // descriptor, not the name, so the entry checked is the one opened even if the name is replaced
  // meanwhile.
  const int descriptor = Sys.OpenAt(directory, name, flags | O_NONBLOCK, 0);
  if (descriptor < 0) return -1;
  struct stat status;
  int error = 0;
  if (Sys.FStat(descriptor, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error = NotRegularFileError;
  } else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error == 0) return descriptor;
  // Closing may change errno, so the saved cause is put back after it.
  Sys.Close(descriptor);
  errno = error;
  return -1;
}

Text OpenFailureText(int code, const Text& name) { return OpenFailureTextAt(AT_FDCWD, code, name); }

Text OpenFailureTextAt(int directory, int code, const Text& name) {
  if (code != NotRegularFileError) return std::strerror(code);
  struct stat status;
  const char* kind = nullptr;
  // The code alone does not tell the type, so the name is looked up again. If the entry has gone
  // or become a regular file since, kind stays null and the general wording is used.
  if (fstatat(directory, name.c_str(), &status, 0) == 0) {
    switch (status.st_mode & S_IFMT) {
      case S_IFIFO: kind = "a FIFO"; break;
      case S_IFCHR: kind = "a character device"; break;
      case S_IFBLK: kind = "a block device"; break;
      case S_IFSOCK: kind = "a socket"; break;
      default: break;
    }
  }
  return kind == nullptr ? Text("it is not a regular file") : "it is " + Text(kind) + ", not a regular file";
}

// Closes without flushing: bytes still waiting to be written are lost unless CloseFile ran before.
ByteFile::~ByteFile() {
  if (Descriptor >= 0) Sys.Close(Descriptor);
}

int OpenFile(ByteFile& file, const Text& name, FileAccess access) {
  return OpenFileAt(file, AT_FDCWD, name, access);
}

int OpenFileAt(ByteFile& file, int directory, const Text& name, FileAccess access) {
  const int flags = (access == FileAccess::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  const int descriptor = OpenRegularFileAt(directory, name.c_str(), flags);
  if (descriptor < 0) return Fail(file, errno);
  Prepare(file, descriptor, name, false);
  return 0;
}

int CreateFile(ByteFile& file, const Text& name, unsigned mode) {
  const int descriptor = Sys.Open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (descriptor < 0) return Fail(file, errno);
  Prepare(file, descriptor, name, true);
  return 0;
}

int CreateUniqueFile(ByteFile& file, Text& name, unsigned mode) {
  const int descriptor = Sys.MakeUnique(name.data(), O_CLOEXEC);
  if (descriptor < 0) return Fail(file, errno);
  // Creation was given no mode, so the bits are set on the open descriptor. If that fails, the new
  // file is closed and unlinked, and the first errno is kept over both calls.
  if (Sys.FChmod(descriptor, mode) != 0) {
    const int error = errno;
    Sys.Close(descriptor);
    Sys.Unlink(name.c_str());
    errno = error;
    return Fail(file, error);
  }
  Prepare(file, descriptor, name, true);
  return 0;
}

int ReadBytes(ByteFile& file, void* destination, std::size_t count) {
  if (count == 0) return 0;  // an empty destination may be a null pointer
  auto* out = static_cast<std::uint8_t*>(destination);
  // Buffered bytes go first, to keep the file's order. With 4 left and 10 asked, these 4 are
  // copied, the buffer is refilled and the other 6 come from its front, leaving Start at 6.
  const std::size_t buffered = std::min(count, file.End - file.Start);
  std::memcpy(out, file.Buffer.data() + file.Start, buffered);
  file.Start += buffered;
  out += buffered;
  count -= buffered;
  if (count == 0) return 0;
  if (count >= file.Buffer.size()) {  // large requests go straight to the caller
    const long got = ReadFully(file.Descriptor, out, count);
    if (got < 0 || static_cast<std::size_t>(got) < count) return Fail(file, ReadFaultCode);
    return 0;
  }
  const long got = ReadFully(file.Descriptor, file.Buffer.data(), file.Buffer.size());
  if (got < 0) return Fail(file, ReadFaultCode);
  file.Start = 0;
  file.End = static_cast<std::size_t>(got);
  // The file ended too early: what was left counts as read, and errno is cleared so that
  // SystemError shows no system failure for a plain end of file.
  if (file.End < count) {
    file.Start = file.End;
    errno = 0;
    return Fail(file, ReadFaultCode);
  }
  std::memcpy(out, file.Buffer.data(), count);
  file.Start = count;
  return 0;
}

int ReadByte(ByteFile& file, std::uint8_t& value) {
  if (file.Start < file.End) {
    value = file.Buffer[file.Start++];
    return 0;
  }
  return ReadBytes(file, &value, 1);
}

int FlushFile(ByteFile& file) {
  // In a file being read, End counts bytes that came from it, which must not be written back.
  if (!file.Writing || file.End == 0) return 0;
  const bool written = WriteFully(file.Descriptor, file.Buffer.data(), file.End);
  // Emptied even after a failure, so a later flush or close does not send the same bytes again.
  file.End = 0;
  return written ? 0 : Fail(file, WriteFaultCode);
}

int WriteBytes(ByteFile& file, const void* source, std::size_t count) {
  if (count == 0) return 0;  // an empty source may be a null pointer
  const auto* in = static_cast<const std::uint8_t*>(source);
  // With 65,000 bytes waiting and 1,000 more, 66,000 exceeds 65,536, so the 65,000 are flushed and
  // the 1,000 buffered. A block as large as the buffer is written directly, but after that flush,
  // so the order holds.
  if (file.End + count > file.Buffer.size()) {
    if (int error = FlushFile(file)) return error;
    if (count >= file.Buffer.size()) {
      return WriteFully(file.Descriptor, in, count) ? 0 : Fail(file, WriteFaultCode);
    }
  }
  std::memcpy(file.Buffer.data() + file.End, in, count);
  file.End += count;
  return 0;
}

int SyncFile(ByteFile& file) {
  if (int error = FlushFile(file)) return error;
  return Sys.FSync(file.Descriptor) == 0 ? 0 : Fail(file, WriteFaultCode);
}

int CloseFile(ByteFile& file) {
  if (file.Descriptor < 0) return 0;
  // The descriptor is closed even if the flush failed, and the first error is the one returned.
  int result = FlushFile(file);
  if (Sys.Close(file.Descriptor) != 0 && result == 0) {
    result = Fail(file, file.Writing ? WriteFaultCode : errno);
  }
  file.Descriptor = -1;
  file.Buffer.clear();
  file.Buffer.shrink_to_fit();
  return result;
}

int DeleteFile(const Text& name) { return Sys.Unlink(name.c_str()) == 0 ? 0 : errno; }

int RenameFile(const Text& from, const Text& to) {
  return Sys.Rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RewindForWriting(ByteFile& file) {
  // Reading ahead leaves the system's position beyond the bytes taken, so the position itself is
  // moved back. The file must have been opened ReadWrite for later writes to succeed.
  if (Sys.Seek(file.Descriptor, 0, SEEK_SET) != 0) return Fail(file, WriteFaultCode);
  file.Start = 0;
  file.End = 0;
  file.Writing = true;
  return 0;
}

int TruncateAtEnd(ByteFile& file) {
  // The system's position reaches the end of the written data once the buffer is out: after a
  // rewind of a 100-byte file and 40 bytes written, the flush brings it to 40 and the file is cut
  // there.
  if (int error = FlushFile(file)) return error;
  const off_t end = Sys.Seek(file.Descriptor, 0, SEEK_CUR);
  if (end < 0 || Sys.FTruncate(file.Descriptor, end) != 0) return Fail(file, WriteFaultCode);
  return 0;
}

void MustOpenFile(ByteFile& file, const Text& name, FileAccess access, const char* operation) {
  // The message takes the name argument, since file.Name is set by a successful open.
  if (int error = OpenFile(file, name, access)) RunError(error, Text(operation) + " in " + name);
}

void MustCreateFile(ByteFile& file, const Text& name, const char* operation) {
  if (int error = CreateFile(file, name)) RunError(error, Text(operation) + " in " + name);
}

void MustReadBytes(ByteFile& file, void* destination, std::size_t count, const char* operation) {
  if (int error = ReadBytes(file, destination, count)) RunError(error, Place(operation, file));
}

std::uint8_t MustReadByte(ByteFile& file, const char* operation) {
  std::uint8_t value = 0;
  if (int error = ReadByte(file, value)) RunError(error, Place(operation, file));
  return value;
}

void MustWriteBytes(ByteFile& file, const void* source, std::size_t count, const char* operation) {
  if (int error = WriteBytes(file, source, count)) RunError(error, Place(operation, file));
}

void MustCloseFile(ByteFile& file, const char* operation) {
  if (int error = CloseFile(file)) RunError(error, Place(operation, file));
}
