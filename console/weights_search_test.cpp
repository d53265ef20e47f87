/*
 * Runs the start-up search over small directories and checks which name is selected, whether the
 * quit key is set and what was loaded.
 */
#include "console/weights_search.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

class WeightsSearchTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
  ScratchDirectory scratch_;
  Workspace workspace_;
};

TEST_F(WeightsSearchTest, NoWeightsFileShowsTheMessageAndSetsTheQuitKey) {
  WriteFileBytes("JURY1.VAL", "");
  // An old name, to show that a failed search clears it.
  workspace_.WeightsFileName = "stale";
  QueueKeys({Char('x')});
  FindWeightsFile(workspace_);
  EXPECT_TRUE(IsQuitKey());
  EXPECT_EQ(workspace_.WeightsFileName, "");
  EXPECT_EQ(Row(25), std::string(15, ' ') + "No .WGT file found.  Press any key to continue...");
  EXPECT_FALSE(TreePresent());
}

TEST_F(WeightsSearchTest, TheFirstInByteOrderIsLoadedWhateverItsCase) {
  // The two files differ in their options, so the loaded ones tell which file was read. b.wgt is
  // written first, so creation order cannot give the expected answer.
  WeightsFixture other = PanelFixture();
  other.Options = {"Other"};
  WriteFileBytes("b.wgt", WeightsFileBytes(other));
  WriteFileBytes("a.wgt", WeightsFileBytes(PanelFixture()));
  FindWeightsFile(workspace_);
  EXPECT_FALSE(IsQuitKey());
  EXPECT_EQ(workspace_.WeightsFileName, "a.wgt");
  EXPECT_EQ(Loaded.OptionCount, 2);
  EXPECT_EQ(workspace_.OptionNames[1], "A");
  ASSERT_TRUE(TreePresent());
  EXPECT_EQ(Loaded.TreeRoot->Name, "Cost");
}

TEST_F(WeightsSearchTest, ADirectoryNamedLikeAWeightsFileIsAnError) {
  // A.WGT sorts before the loadable B.WGT, so the search takes the directory and the load ends the
  // program with status 21 instead of moving on.
  ASSERT_EQ(mkdir("A.WGT", 0755), 0);
  WriteFileBytes("B.WGT", WeightsFileBytes(PanelFixture()));
  EXPECT_EXIT(FindWeightsFile(workspace_), testing::ExitedWithCode(21),
              "Runtime error 21 at LoadWeightsFile in A.WGT\\.");
}

}  // namespace
