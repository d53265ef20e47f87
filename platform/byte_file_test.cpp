/*
 * Exercises the byte-file layer on real files, FIFOs, sockets and devices. Sizes are chosen around
 * the 64 KB buffer, so that requests served from it, requests that refill it and requests that
 * bypass it all occur, and the contents are compared as a whole to catch lost or reordered bytes.
 * Refused opens are checked by their errno values, and the Must functions by the exit code and
 * message of a child process.
 */
#include "platform/byte_file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/run_error.h"
#include "testing/scratch_directory.h"
#include "testing/time_limit.h"
#include "testing/weights_writer.h"

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The first term alone repeats every 256 bytes; the slowly growing second term shifts it, so
  // that a block read from the wrong place shows. Byte 0 is 0, while byte 256 is 1792 + 1, which
  // is 1 after truncation.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST(ByteFileTest, SmallAndLargeReadsGiveTheFileInOrder) {
  ScratchDirectory scratch;
  const std::string bytes = Pattern(300000);
  WriteFileBytes("data", bytes);
  ByteFile file;
  ASSERT_EQ(OpenFile(file, "data", FileAccess::ReadOnly), 0);
  std::string read(bytes.size(), '\0');
  std::size_t at = 0;
  // The first three steps use 1003 bytes of the first buffer. The 70000 step takes the 64533 left
  // and refills for 5467, and the 100000 step crosses a boundary in the same way. After these
  // steps 171006 bytes are read; the final read of 128994 takes 25602 from the buffer and fetches
  // 103392 directly.
  for (std::size_t step : {1u, 2u, 1000u, 70000u, 100000u, 3u}) {
    ASSERT_EQ(ReadBytes(file, read.data() + at, step), 0);
    at += step;
  }
  ASSERT_EQ(ReadBytes(file, read.data() + at, bytes.size() - at), 0);
  EXPECT_EQ(read, bytes);
  std::uint8_t extra;
  // The file is used up exactly, so even one more byte is a read fault.
  EXPECT_EQ(ReadByte(file, extra), ReadFaultCode);
  EXPECT_EQ(CloseFile(file), 0);
}

// Bytes taken in place and bytes read mixed, across the buffer's refills:
// TakeBuffered gives what ReadBytes would have, and where the buffer holds
// too few it takes nothing, so the read that follows loses no byte.
TEST(ByteFileTest, BytesTakenInPlaceAreTheFileInOrder) {
  ScratchDirectory scratch;
  const std::string bytes = Pattern(200000);
  WriteFileBytes("data", bytes);
  ByteFile file;
  ASSERT_EQ(OpenFile(file, "data", FileAccess::ReadOnly), 0);
  std::string read;
  // Opening reads nothing, so the very first attempt is refused. Only a count above 1 shows that a
  // later boundary was met as well.
  int refused = 0;
  // A piece has at most 257 bytes, so stopping with fewer than 300 left means that no read can run
  // past the end.
  while (read.size() + 300 <= bytes.size()) {
    const std::size_t count = 1 + read.size() % 257;
    if (const std::uint8_t* taken = TakeBuffered(file, count)) {
      read.append(reinterpret_cast<const char*>(taken), count);
    } else {
      ++refused;
      std::string piece(count, '\0');
      ASSERT_EQ(ReadBytes(file, piece.data(), count), 0);
      read += piece;
    }
  }
  EXPECT_EQ(read, bytes.substr(0, read.size()));
  EXPECT_GT(refused, 1);  // the walk met the end of the buffer more than once
  EXPECT_EQ(CloseFile(file), 0);
}

TEST(ByteFileTest, ShortReadIsAReadFault) {
  ScratchDirectory scratch;
  WriteFileBytes("short", "abc");
  ByteFile file;
  ASSERT_EQ(OpenFile(file, "short", FileAccess::ReadOnly), 0);
  char buffer[4];
  EXPECT_EQ(ReadBytes(file, buffer, 4), ReadFaultCode);
  CloseFile(file);
}

TEST(ByteFileTest, OpenFailuresGiveTheSystemCode) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkdir("DIR.VAL", 0755), 0);
  ByteFile file;
  EXPECT_EQ(OpenFile(file, "missing", FileAccess::ReadOnly), ENOENT);
  // The two directory cases fail at different points: a directory can be opened for reading and is
  // refused by the check afterwards, while open itself rejects it for reading and writing.
  EXPECT_EQ(OpenFile(file, "DIR.VAL", FileAccess::ReadOnly), EISDIR);
  EXPECT_EQ(OpenFile(file, "DIR.VAL", FileAccess::ReadWrite), EISDIR);
  WriteFileBytes("locked", "x");
  chmod("locked", 0444);
  // Root is not held back by permission bits, so the refusal can be expected only of other users.
  if (geteuid() != 0) {
    EXPECT_EQ(OpenFile(file, "locked", FileAccess::ReadWrite), EACCES);
  }
  EXPECT_EQ(OpenFile(file, "locked", FileAccess::ReadOnly), 0);
  CloseFile(file);
}

// A FIFO, a device or a socket named like a file is refused at once, for
// reading and for reading and writing; the message says what it is.
TEST(ByteFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  ScratchDirectory scratch;
  ASSERT_EQ(mkfifo("F.VAL", 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "S.VAL");
  // Binding is enough to create the socket's entry in the directory; nothing needs to listen on
  // it.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The time limit makes an open that waits, as a FIFO without a partner can cause, a failed test
  // instead of a hanging one.
  ExpectTrueWithin(10, [] {
    bool refused = true;
    for (const char* name : {"F.VAL", "/dev/zero", "S.VAL"}) {
      for (FileAccess access : {FileAccess::ReadOnly, FileAccess::ReadWrite}) {
        ByteFile file;
        const int code = OpenFile(file, name, access);
        if (code != NotRegularFileError) std::fprintf(stderr, "%s: %d\n", name, code);
        // Goes on after a wrong code, so one run prints each combination that was not refused as
        // expected.
        refused = refused && code == NotRegularFileError;
      }
    }
    return refused;
  });
  close(sock);
  EXPECT_EQ(OpenFailureText(NotRegularFileError, "F.VAL"), "it is a FIFO, not a regular file");
  EXPECT_EQ(OpenFailureText(NotRegularFileError, "/dev/zero"), "it is a character device, not a regular file");
  EXPECT_EQ(OpenFailureText(NotRegularFileError, "S.VAL"), "it is a socket, not a regular file");
  // F.VAL is still a FIFO here, yet the system's text is given: the code decides, and the entry is
  // looked at only for NotRegularFileError.
  EXPECT_EQ(OpenFailureText(ENOENT, "F.VAL"), "No such file or directory");
}

// The two small bytes are waiting when the large block arrives, so they must be flushed before it
// goes straight to the file. The final "z" is buffered again and reaches the disk through
// SyncFile.
TEST(ByteFileTest, BufferedWritesReachTheFile) {
  ScratchDirectory scratch;
  const std::string big = Pattern(200000);
  ByteFile file;
  ASSERT_EQ(CreateFile(file, "out"), 0);
  ASSERT_EQ(WriteBytes(file, "ab", 2), 0);
  ASSERT_EQ(WriteBytes(file, big.data(), big.size()), 0);
  ASSERT_EQ(WriteBytes(file, "z", 1), 0);
  ASSERT_EQ(SyncFile(file), 0);
  ASSERT_EQ(CloseFile(file), 0);
  EXPECT_EQ(ReadFileBytes("out"), "ab" + big + "z");
}

// CreateFile does not insist on a regular file, so the device can be opened. The 100 bytes fit the
// buffer and the error appears only when closing flushes them; its errno remains available
// afterwards.
TEST(ByteFileTest, WriteToAFullDeviceIsAWriteFault) {
  ByteFile file;
  if (CreateFile(file, "/dev/full") != 0) GTEST_SKIP() << "no /dev/full here";
  const std::string bytes = Pattern(100);
  EXPECT_EQ(WriteBytes(file, bytes.data(), bytes.size()), 0);  // still buffered
  EXPECT_EQ(CloseFile(file), WriteFaultCode);
  EXPECT_EQ(file.SystemError, ENOSPC);
}

// The file holds a single byte, so the first read succeeds and the second ends the program. In the
// second case the file was never opened, and the report still has to name it.
TEST(ByteFileDeathTest, MustFormsReportTheOperationAndTheFile) {
  ScratchDirectory scratch;
  WriteFileBytes("PANEL.WGT", "a");
  EXPECT_EXIT(
      {
        ByteFile file;
        MustOpenFile(file, "PANEL.WGT", FileAccess::ReadOnly, "LoadWeightsFile");
        MustReadByte(file, "ReadNode");
        MustReadByte(file, "ReadNode");
      },
      testing::ExitedWithCode(100), "Runtime error 100 at ReadNode in PANEL.WGT\\.");
  EXPECT_EXIT(
      {
        ByteFile file;
        MustOpenFile(file, "NONE.WGT", FileAccess::ReadOnly, "LoadWeightsFile");
      },
      testing::ExitedWithCode(2), "Runtime error 2 at LoadWeightsFile in NONE.WGT\\.");
}

}  // namespace
