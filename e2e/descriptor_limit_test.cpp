// vorncalc's runs for scripts under a limit of open files (`ulimit -n 4`):
// the weights file is there, so the run must not say it is missing; it ends
// with the run-time error and the system's cause.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Calculator = std::string(VORN_PROGRAMS_DIR) + "/vorncalc";

// Runs vorncalc with `arguments` in a child whose only descriptors are its
// three streams (to "out" and "err") and whose limit is 4, as `ulimit -n 4`
// leaves a program started from a shell; its exit status, or -1.
int RunLimited(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(Calculator.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(97);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull < 0 || dup2(devNull, 0) < 0) _exit(97);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    const rlimit limit{4, 4};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(98);
    execv(Calculator.c_str(), argv.data());
    _exit(99);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(DescriptorLimitTest, EveryBatchModeEndsWithTheCauseNotWithAMissingFile) {
  ScratchDirectory directory;
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  const std::vector<std::vector<std::string>> modes = {
      {"--report"}, {"--report", "--format", "json"}, {"--explain"}, {"--explain", "--format", "html"},
      {"--check"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode[0] + (mode.size() > 1 ? " " + mode[2] : ""));
    EXPECT_EQ(RunLimited(mode), 24);
    EXPECT_EQ(ReadFileBytes("err"), "Runtime error 24 at FindFirst in *.WGT.\n");
    EXPECT_EQ(ReadFileBytes("out"), "");
  }
}

}  // namespace
