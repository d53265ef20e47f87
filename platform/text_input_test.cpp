#include "platform/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"
#include "testing/time_limit.h"
#include "testing/weights_writer.h"

namespace {

// The input read whole, or its problem after "!".
std::string Read(const std::string& path, std::uint64_t limit = TextInputLimit) {
  TextInput input;
  std::string bytes;
  const bool read = OpenTextInput(input, path, limit) && ReadWholeTextInput(input, bytes);
  CloseTextInput(input);
  return read ? bytes : "!" + input.Problem;
}

TEST(TextInputTest, AFileIsReadWholeAndOnlyARegularFileIsOpened) {
  ScratchDirectory scratch;
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
  WriteFileBytes("big", big);
  WriteFileBytes("empty", "");
  EXPECT_EQ(Read("big"), big);
  EXPECT_EQ(Read("empty"), "");
  EXPECT_EQ(Read("missing"), "!No such file or directory");
  EXPECT_EQ(Read("."), "!Is a directory");
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  // Opening a FIFO for reading waits for a writer unless told not to.
  ExpectTrueWithin(10, [] {
    const std::string fifo = Read("fifo"), zero = Read("/dev/zero");
    std::fprintf(stderr, "%s\n%s\n", fifo.c_str(), zero.c_str());
    return fifo == "!it is a FIFO, not a regular file" && zero == "!it is a character device, not a regular file";
  });
}

// A file is measured before its first byte is read; standard input, which
// may be a pipe, is read up to one byte past the limit.
TEST(TextInputTest, TheLimitIsKeptBeforeReadingAFileAndWhileReadingStandardInput) {
  ScratchDirectory scratch;
  WriteFileBytes("ten", "0123456789");
  WriteFileBytes("eleven", "0123456789!");
  EXPECT_EQ(Read("ten", 10), "0123456789");
  EXPECT_EQ(Read("eleven", 10), "!it holds 11 bytes, more than the 10 bytes an input may hold");
  WriteFileBytes("huge", "");
  ASSERT_EQ(truncate("huge", (std::int64_t{1} << 30) + 1), 0);  // sparse: no room taken
  EXPECT_EQ(Read("huge"), "!it holds 1073741825 bytes, more than the 1 GiB (1073741824 bytes) an input may hold");

  for (const std::string& given : {std::string("0123456789"), std::string("0123456789!")}) {
    SCOPED_TRACE(given);
    ExpectTrueWithin(10, [&given] {
      int ends[2];
      if (pipe(ends) != 0 || write(ends[1], given.data(), given.size()) != static_cast<ssize_t>(given.size())) {
        return false;
      }
      close(ends[1]);
      dup2(ends[0], STDIN_FILENO);
      const std::string read = Read("-", 10);
      std::fprintf(stderr, "%s\n", read.c_str());
      return read == (given.size() <= 10 ? given : "!it holds more than the 10 bytes an input may hold");
    });
  }
  EXPECT_EQ(TextInputName("-"), "<stdin>");
  EXPECT_EQ(TextInputName("plan.yaml"), "plan.yaml");
}

}  // namespace
