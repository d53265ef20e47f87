// Every reader of the three programs meets what is not a regular file (a
// FIFO that no one writes, a device that never ends) or a file far larger
// than an input may be, and answers at once: the command-line runs with one
// line and status 1, vorncalc's directory search with the run-time error
// report. A run that waited would be ended by `timeout`, with status 124.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Programs = std::string(VORN_PROGRAMS_DIR) + "/";

struct Case {
  const char* Directory;  // where it runs: "panel", or "fifo-first" whose first .WGT and .VAL are FIFOs
  std::string Command;
  int Status;
  std::string Error;  // all of standard error
};

// Runs `command` in `directory` with a generous bound; its status.
int RunIn(const std::string& directory, const std::string& command) {
  const std::string line =
      "cd " + directory + " && timeout 30 " + Programs + command + " < /dev/null > out.txt 2> err.txt";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string Fifo = "it is a FIFO, not a regular file\n";
const std::string Device = "it is a character device, not a regular file\n";
const std::string TooLarge = "it holds 2147483648 bytes, more than the 1 GiB (1073741824 bytes) an input may hold\n";

TEST(InputKindsTest, ReadersRefuseWhatIsNotARegularFileAndWhatIsTooLargeAtOnce) {
  const ScratchDirectory scratch;
  std::filesystem::create_directory("panel");
  std::filesystem::create_directory("fifo-first");
  const std::string weights = WeightsFileBytes(PanelFixture());
  const std::string values = ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0});
  WriteFileBytes("panel/PANEL.WGT", weights);
  WriteFileBytes("panel/JURY1.VAL", values);
  WriteFileBytes("panel/sheet.csv", "feature,A,B\nCost > Price,1,2\nCost > Upkeep,3,4\nQuality,5,6\n");
  WriteFileBytes("fifo-first/PANEL.WGT", weights);
  WriteFileBytes("fifo-first/JURY1.VAL", values);
  for (const char* fifo : {"panel/fifo.yaml", "panel/fifo.csv", "panel/fifo-weights", "panel/FIFO.VAL",
                           "fifo-first/A.VAL", "fifo-first/A.WGT"}) {
    ASSERT_EQ(mkfifo(fifo, 0644), 0) << fifo;
  }
  // Sparse: two gigabytes that take no room, refused before a byte is read.
  for (const char* large : {"panel/large.yaml", "panel/large.csv"}) {
    WriteFileBytes(large, "");
    ASSERT_EQ(truncate(large, std::int64_t{2} << 30), 0);
  }
  std::filesystem::remove("fifo-first/PANEL.WGT");  // A.WGT, a FIFO, is the only weights file

  const Case cases[] = {
      {"panel", "vornwgt build fifo.yaml -o X.WGT", 1, "vornwgt: cannot read fifo.yaml: " + Fifo},
      {"panel", "vornwgt build /dev/zero -o X.WGT", 1, "vornwgt: cannot read /dev/zero: " + Device},
      {"panel", "vornwgt build large.yaml -o X.WGT", 1, "vornwgt: cannot read large.yaml: " + TooLarge},
      {"panel", "vornwgt show fifo-weights", 1, "vornwgt: cannot read fifo-weights: " + Fifo},
      {"panel", "vornval --import fifo.csv JURY1.VAL", 1, "vornval: cannot read fifo.csv: " + Fifo},
      {"panel", "vornval --import /dev/zero JURY1.VAL", 1, "vornval: cannot read /dev/zero: " + Device},
      {"panel", "vornval --import large.csv JURY1.VAL", 1, "vornval: cannot read large.csv: " + TooLarge},
      {"panel", "vornval --export FIFO.VAL", 1, "vornval: cannot read FIFO.VAL: " + Fifo},
      {"panel", "vornval --import sheet.csv FIFO.VAL", 1,
       "vornval: FIFO.VAL: it is a FIFO; a values file is written only as a regular file\n"},
      {"fifo-first", "vornval --export", 1, "vornval: cannot read A.WGT: " + Fifo},
      {"fifo-first", "vorncalc --report", 6, "Runtime error 6 at LoadWeightsFile in A.WGT.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    EXPECT_EQ(RunIn(c.Directory, c.Command), c.Status);
    EXPECT_EQ(ReadFileBytes(std::string(c.Directory) + "/err.txt"), c.Error);
  }

  // With a weights file that can be read, the values-file search meets the
  // FIFO A.VAL first.
  WriteFileBytes("fifo-first/PANEL.WGT", weights);
  std::filesystem::remove("fifo-first/A.WGT");
  EXPECT_EQ(RunIn("fifo-first", "vorncalc --report"), 6);
  EXPECT_EQ(ReadFileBytes("fifo-first/err.txt"), "Runtime error 6 at LoadValuesFile in A.VAL.\n");
  EXPECT_EQ(RunIn("fifo-first", "vorncalc --check"), 1);
  EXPECT_NE(ReadFileBytes("fifo-first/out.txt").find("A.VAL, 0 bytes:\n  cannot be read: " + Fifo),
            std::string::npos)
      << ReadFileBytes("fifo-first/out.txt");
  EXPECT_TRUE(std::filesystem::is_fifo("fifo-first/A.VAL"));
}

}  // namespace
