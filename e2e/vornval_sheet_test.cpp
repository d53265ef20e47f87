// VORNVAL's sheet modes as the program itself runs them: standard output
// carries the sheet and nothing of the terminal, and a failure is one line
// on standard error with status 1.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "model/values_file.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Editor = std::string(VORN_PROGRAMS_DIR) + "/vornval";

// Runs vornval with the arguments (shell words), standard input empty,
// standard output and error into files; the exit status.
int Vornval(const std::string& arguments) {
  const std::string command = "'" + Editor + "' " + arguments + " < /dev/null > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VornvalSheetTest, ExportImportAndAFailure) {
  const ScratchDirectory directory;
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  const std::string sheet =
      "feature,A,B,# notes,# text: A,# text: B\nCost > Price,80,60,,,\nCost > Upkeep,40,90,per year,,\n"
      "Quality,70,0,,x,y\n";

  EXPECT_EQ(Vornval("--export"), 0);
  EXPECT_EQ(ReadFileBytes("out.txt"), sheet);
  EXPECT_EQ(ReadFileBytes("err.txt"), "");

  WriteFileBytes("SHEET.csv", "feature,A,B\nCost > Price,1,2\nCost > Upkeep,3,4\nQuality,5,\n");
  EXPECT_EQ(Vornval("--import SHEET.csv JURY2.VAL --owner 'Jury 2'"), 0);
  EXPECT_EQ(ReadFileBytes("out.txt") + ReadFileBytes("err.txt"), "");
  EXPECT_EQ(ReadFileBytes("JURY2.VAL"),
            ValuesFileBytes("Jury 2", {1, 2, 3, 4, 5, 0}).replace(1, ValuesFileBanner.size(), ValuesFileBanner));

  WriteFileBytes("SHORT.VAL", ValuesFileBytes("Panel", {80, 60, 40}));
  EXPECT_EQ(Vornval("--export SHORT.VAL"), 1);
  EXPECT_EQ(ReadFileBytes("out.txt"), "");
  EXPECT_EQ(ReadFileBytes("err.txt"),
            "vornval: SHORT.VAL was written for another tree than PANEL.WGT's: it holds 58 bytes, this tree needs 64. "
            "vornwgt migrate OLD.WGT PANEL.WGT SHORT.VAL moves its values onto this tree, OLD.WGT being the weights "
            "file it was written for\n");
}

}  // namespace
