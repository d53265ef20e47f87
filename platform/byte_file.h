// Byte files over POSIX calls, buffered so that small reads and writes cost no
// system call each. The plain operations answer with 0 or an error code: the
// operating system's errno for opening, creating and deleting, ReadFaultCode
// (100) for a short read, WriteFaultCode (101) for a failed write. The Must
// forms end the program with the run-time error report instead, naming the
// operation and the file ("ReadNode in PANEL.WGT").
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text_type.h"

enum class FileAccess : std::uint8_t { ReadOnly, ReadWrite };

// Owns its descriptor: one left open (a reader that gave up part-way) is
// closed when the record goes.
struct ByteFile {
  int Descriptor = -1;
  Text Name;
  std::vector<std::uint8_t> Buffer;
  std::size_t Start = 0;  // reading: next unread byte in Buffer
  std::size_t End = 0;    // reading: end of the buffered bytes; writing: bytes waiting
  bool Writing = false;
  int SystemError = 0;    // errno of the last failure, for messages

  ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();
};

// Opens an existing regular file without ever waiting: a FIFO, a device or
// a socket cannot hold the program up. A directory is refused with EISDIR,
// any other entry that is not a regular file with NotRegularFileError.
int OpenFile(ByteFile& file, const Text& name, FileAccess access);
// The same for `name` within the directory open as `directory` (AT_FDCWD:
// the current directory).
int OpenFileAt(ByteFile& file, int directory, const Text& name, FileAccess access);

// The code of an entry refused because it is not a regular file: ENXIO, the
// one the system gives for opening a socket.
extern const int NotRegularFileError;

// The open(2) behind OpenFile: `flags` (O_RDONLY or O_RDWR, and O_CLOEXEC)
// with O_NONBLOCK, which is dropped again once the entry proves to be a
// regular file. Answers the descriptor, or -1 with errno set.
int OpenRegularFile(const char* name, int flags);
int OpenRegularFileAt(int directory, const char* name, int flags);

// Why opening `name` failed with `code`, for messages: the system's text, or
// for an entry that is not a regular file what it is ("it is a FIFO, not a
// regular file").
Text OpenFailureText(int code, const Text& name);
Text OpenFailureTextAt(int directory, int code, const Text& name);
// Creates the file, or truncates it, for writing; `mode` as for open(2).
int CreateFile(ByteFile& file, const Text& name, unsigned mode = 0666);
// Creates a new file for writing under a name no other file has: `name` ends
// in "XXXXXX", which is replaced by the characters chosen. `mode` gives the
// file's permission bits exactly (no umask applies).
int CreateUniqueFile(ByteFile& file, Text& name, unsigned mode);
int ReadBytes(ByteFile& file, void* destination, std::size_t count);
int WriteBytes(ByteFile& file, const void* source, std::size_t count);
int FlushFile(ByteFile& file);  // hands waiting bytes to the system
int SyncFile(ByteFile& file);   // flushes, then waits until they are on disk
int CloseFile(ByteFile& file);  // flushes a file being written, then closes
int DeleteFile(const Text& name);
int RenameFile(const Text& from, const Text& to);  // replaces `to` at once
// For writing an opened file over: goes back to its first byte and turns the
// file to writing. Buffered bytes, read or waiting to be written, are dropped.
int RewindForWriting(ByteFile& file);
// Writing: flushes, then cuts the file off after the last byte written.
int TruncateAtEnd(ByteFile& file);

// Reads one byte; a short read gives ReadFaultCode.
int ReadByte(ByteFile& file, std::uint8_t& value);

// For readers that take a file a few bytes at a time: the next `count` bytes
// in place, read, where the buffer already holds them all; null otherwise,
// with nothing read (ReadBytes then fetches them).
inline const std::uint8_t* TakeBuffered(ByteFile& file, std::size_t count) {
  if (file.End - file.Start < count) return nullptr;
  const std::uint8_t* bytes = file.Buffer.data() + file.Start;
  file.Start += count;
  return bytes;
}

void MustOpenFile(ByteFile& file, const Text& name, FileAccess access, const char* operation);
void MustCreateFile(ByteFile& file, const Text& name, const char* operation);
void MustReadBytes(ByteFile& file, void* destination, std::size_t count, const char* operation);
std::uint8_t MustReadByte(ByteFile& file, const char* operation);
void MustWriteBytes(ByteFile& file, const void* source, std::size_t count, const char* operation);
void MustCloseFile(ByteFile& file, const char* operation);
