#include "platform/held_signals.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_replace.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

struct HalfwaySignal {
  const std::string* Bytes;
  int Signal;
};

// Writes half the contents, sends the process the signal, then writes the
// rest: a signal that comes in the middle of a save.
int WriteWithSignalHalfway(ByteFile& file, const HalfwaySignal& halfway) {
  const std::size_t half = halfway.Bytes->size() / 2;
  if (int error = WriteBytes(file, halfway.Bytes->data(), half)) return error;
  if (int error = FlushFile(file)) return error;
  raise(halfway.Signal);
  return WriteBytes(file, halfway.Bytes->data() + half, halfway.Bytes->size() - half);
}

// Each end signal, with its default action, in the middle of a save that
// renames and of one in place: the save is finished first, then the signal
// ends the process; no temporary file or journal is left.
TEST(HeldSignalsTest, AnEndSignalWaitsUntilTheSaveIsDone) {
  const std::string oldBytes(300000, 'o'), newBytes(400000, 'n');
  for (const bool hardLinked : {false, true}) {
    for (const int signal : EndSignals) {
      SCOPED_TRACE(std::string(hardLinked ? "in place, " : "renamed, ") + strsignal(signal));
      ScratchDirectory scratch;
      WriteFileBytes("A.VAL", oldBytes);
      if (hardLinked) {
        ASSERT_EQ(link("A.VAL", "B.VAL"), 0);
      }
      const pid_t child = fork();
      if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would dump one
        const HalfwaySignal halfway{&newBytes, signal};
        ReplaceFile("A.VAL", [&halfway](ByteFile& file) { return WriteWithSignalHalfway(file, halfway); });
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
      EXPECT_EQ(ReadFileBytes("A.VAL"), newBytes);
      if (hardLinked) {
        EXPECT_EQ(ReadFileBytes("B.VAL"), newBytes);
      }
      EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), hardLinked ? 2 : 1);
    }
  }
}

TEST(HeldSignalsTest, HoldsNestAndEachReleasePutsBackWhatItFound) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_FALSE(sigismember(&before, SIGTERM));
  SignalHold outer, inner;
  HoldEndSignals(outer);
  HoldEndSignals(inner);
  ReleaseEndSignals(inner);
  sigset_t between;
  pthread_sigmask(SIG_SETMASK, nullptr, &between);
  struct sigaction fileSize {};
  sigaction(SIGXFSZ, nullptr, &fileSize);
  EXPECT_TRUE(sigismember(&between, SIGTERM)) << "the outer hold still holds";
  EXPECT_EQ(fileSize.sa_handler, SIG_IGN);
  ReleaseEndSignals(outer);
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  sigaction(SIGXFSZ, nullptr, &fileSize);
  EXPECT_FALSE(sigismember(&after, SIGTERM));
  EXPECT_EQ(fileSize.sa_handler, SIG_DFL);
}

}  // namespace
