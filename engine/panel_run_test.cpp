/*
 * Tests the ranking, explanation and check calls on small panels on disk, reached through a
 * directory descriptor. The fixture writes the worked example into a subdirectory, steps back out
 * and opens it, so a call that looked in the current directory would find no files. One test ranks
 * that panel, one names the files to read, and the last adds files to an empty directory to bring
 * out one end after another.
 */
#include "engine/panel_run.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine_files_test.h"

namespace {

class PanelRunTest : public CalcTest {
 protected:
  // The worked example in "panel", and the current directory left empty.
  void SetUp() override {
    // Runs first because the relative paths below start from the directory it leaves current.
    CalcTest::SetUp();
    std::filesystem::create_directory("panel");
    std::filesystem::current_path("panel");
    WritePanelFiles();
    std::filesystem::current_path("..");
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a closed
    // descriptor.
    ASSERT_EQ(OpenPanelDirectory("panel", directory_), 0);
    files_.Directory = directory_.Fd;
  }

  // Kept as a member so that it stays open for the whole test; files_ only borrows its number.
  FileDescriptor directory_;
  PanelFiles files_;
};

TEST_F(PanelRunTest, RanksThePanelOfTheDirectoryWithoutEnteringIt) {
  const std::filesystem::path before = std::filesystem::current_path();
  PanelRanking ranking;
  const PanelStatus status = RankPanel(files_, PanelSettings(), ranking);
  ASSERT_EQ(status.End, PanelEnd::Done);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(ranking.WeightsFile, "PANEL.WGT");
  EXPECT_EQ(ranking.ValuesFileCount, 2);
  ASSERT_EQ(ranking.Options.size(), 2u);
  EXPECT_EQ(ranking.Options[0].Name, "A");
  EXPECT_DOUBLE_EQ(ranking.Options[0].Score, 70.4);
  const ExactScore exact = ranking.Options[0].Exact;
  // 70.4 is 352/5. Cross-multiplying accepts it in any terms: 704/10 gives 704 * 5 = 3520 = 10 *
  // 352.
  EXPECT_TRUE(exact.Known && exact.Numerator * 5 == exact.Denominator * 352);  // 70.4 exactly
  EXPECT_EQ(ranking.Options[1].Name, "B");
  EXPECT_DOUBLE_EQ(ranking.Options[1].Score, 45.7);
  EXPECT_TRUE(ranking.Surplus.empty());
}

TEST_F(PanelRunTest, NamedFilesAreTheOnesRead) {
  files_.WeightsFile = "PANEL.WGT";
  files_.ValuesFiles = std::vector<Text>{"JURY2.VAL"};
  PanelRanking ranking;
  ASSERT_EQ(RankPanel(files_, PanelSettings(), ranking).End, PanelEnd::Done);
  EXPECT_EQ(ranking.ValuesFileCount, 1);
  // The best score is 70.4 over both files and 72.0 for this one alone, so reading the other as
  // well would show.
  EXPECT_DOUBLE_EQ(ranking.Options[0].Score, 72.0);
  PanelCheck check;
  ASSERT_EQ(CheckPanel(files_, PanelSettings(), check).End, PanelEnd::Done);
  ASSERT_EQ(check.Check.Files.size(), 1u);
  EXPECT_EQ(check.Check.Files[0].File, "JURY2.VAL");
  EXPECT_EQ(check.OptionNames, (std::vector<Text>{"A", "B"}));
}

TEST_F(PanelRunTest, EachEndComesBackAsAStatus) {
  PanelRanking ranking;
  Explanation explanation;
  PanelCheck check;
  PanelFiles empty;
  // This replaces the panel's descriptor, so files_ no longer matches directory_ and the calls
  // below go through empty.
  ASSERT_EQ(OpenPanelDirectory(".", directory_), 0);  // the scratch directory: no file in it
  empty.Directory = directory_.Fd;
  EXPECT_EQ(RankPanel(empty, PanelSettings(), ranking).End, PanelEnd::NoWeightsFile);
  EXPECT_EQ(ExplainPanel(empty, ExplainSettings(), explanation).End, PanelEnd::NoWeightsFile);
  EXPECT_EQ(CheckPanel(empty, PanelSettings(), check).End, PanelEnd::NoWeightsFile);

  // The descriptor stays open while files are added, so the same PanelFiles meets the next end.
  std::filesystem::copy_file("panel/PANEL.WGT", "PANEL.WGT");
  EXPECT_EQ(RankPanel(empty, PanelSettings(), ranking).End, PanelEnd::NoValuesFiles);
  EXPECT_EQ(ExplainPanel(empty, ExplainSettings(), explanation).End, PanelEnd::NoValuesFiles);
  EXPECT_EQ(CheckPanel(empty, PanelSettings(), check).End, PanelEnd::NoValuesFiles);

  // A damaged file fails the ranking and the explanation with its run-time
  // error; the check reports it and is done.
  WriteFileBytes("SHORT.VAL", ValuesFileBytes("Short", {80, 60, 40}));
  // Three values cannot fill whole leaves for two options, so the file ends too soon.
  const PanelStatus ranked = RankPanel(empty, PanelSettings(), ranking);
  EXPECT_EQ(ranked.End, PanelEnd::Failed);
  EXPECT_EQ(ranked.Failure.Code, 100);
  EXPECT_EQ(ranked.Failure.Place, "ReadTreeValues in SHORT.VAL");
  EXPECT_TRUE(ranking.Options.empty());
  const PanelStatus explained = ExplainPanel(empty, ExplainSettings(), explanation);
  EXPECT_EQ(explained.End, PanelEnd::Failed);
  EXPECT_EQ(explained.Failure.Place, "ReadTreeValues in SHORT.VAL");
  EXPECT_EQ(CheckPanel(empty, PanelSettings(), check).End, PanelEnd::Done);
  // The damage shows in the record, not in the status.
  EXPECT_FALSE(check.Check.AllFit);

  // Stays closed, as OpenPanelDirectory assigns it only on success.
  FileDescriptor missing;
  EXPECT_EQ(OpenPanelDirectory("no such directory", missing), ENOENT);
  EXPECT_FALSE(missing.Open());
}

}  // namespace
