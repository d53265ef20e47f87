// The closing line of `make test` (scripts/test-summary): ctest's tests and
// the fuzz targets counted together, and a failing status when any failed.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

// One run of the script: the files it finds, then the line it has to print and its exit status. An
// empty text means the file is not written at all, so the case tests a missing file, not an empty
// one.
struct Case {
  const char* Name;
  std::string CtestLog;     // empty: ctest left no log
  std::string CtestStatus;  // empty: no status file
  std::string FuzzResults;  // empty: no results file (the fuzz build failed)
  std::string Line;
  int Status;
};

const std::string Passed = "\n100% tests passed, 0 tests failed out of 40\n\nTotal Test time (real) = 9 sec\n";
const std::string TwoFailed =
    "\n95% tests passed, 2 tests failed out of 40\n\nTotal Test time (real) = 9 sec\n\n"
    "The following tests FAILED:\n\t  7 - A.B (Failed)\n\t  9 - A.C (Failed)\nErrors while running CTest\n";
const std::string BothFuzzed = "passed weights_file\npassed values_file\n";

// Both fuzz targets are named on the script's command line, so one without a passed line counts as
// failed. With the fuzz build failed, 40 - 2 = 38 tests pass and 2 + 2 = 4 fail. A ctest that ends
// badly with no failed test to show for it, or leaves no summary, adds one failure: 42 passed, 1
// failed.
const Case Cases[] = {
    {"all passed", Passed, "0\n", BothFuzzed, "42 passed, 0 failed\n", 0},
    {"ctest failures", TwoFailed, "8\n", BothFuzzed, "40 passed, 2 failed\n", 1},
    {"a fuzz target failed", Passed, "0\n", "passed weights_file\nfailed values_file\n", "41 passed, 1 failed\n", 1},
    {"one fuzz target never ran", Passed, "0\n", "passed weights_file\n", "41 passed, 1 failed\n", 1},
    {"the fuzz build failed", TwoFailed, "8\n", "", "38 passed, 4 failed\n", 1},
    {"ctest printed no summary", "Test project /x\n", "", BothFuzzed, "2 passed, 1 failed\n", 1},
    {"ctest failed beyond its tests", Passed, "8\n", BothFuzzed, "42 passed, 1 failed\n", 1},
    {"one test, singular", "\n0% tests passed, 1 test failed out of 1\n", "8\n", BothFuzzed,
     "2 passed, 1 failed\n", 1},
};

TEST(TestSummaryTest, CountsCtestsTestsAndFuzzTargetsAndFailsWhenAnyFailed) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory directory;
    if (!c.CtestLog.empty()) WriteFileBytes("ctest.log", c.CtestLog);
    if (!c.CtestStatus.empty()) WriteFileBytes("ctest.status", c.CtestStatus);
    if (!c.FuzzResults.empty()) WriteFileBytes("results", c.FuzzResults);
    const std::string script = std::string(VORN_SOURCE_DIR) + "/scripts/test-summary";
    // The printed line goes to a file because std::system hands back only a wait status, which has
    // to be checked with WIFEXITED before its exit status means anything.
    const int status = std::system(("sh " + ShellQuoted(script) +
                                    " ctest.log ctest.status results weights_file values_file > line")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.Status);
    EXPECT_EQ(ReadFileBytes("line"), c.Line);
  }
}

}  // namespace
