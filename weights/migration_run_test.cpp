/*
 * Runs vornwgt through its command line in a scratch directory and compares the exact messages,
 * exit codes, file bytes and directory listings with what a change of tree should give. The
 * fixture builds a small old tree and a values file that fits it; a test then swaps the outline
 * and builds or migrates again. Since the files are named by relative paths, the tests depend on
 * the scratch directory being the current one. The fixed cases spell out their expected bytes by
 * hand, while the last test compares 300 generated pairs of trees with a separate computation of
 * where the values belong.
 */
#include "weights/migration_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/changed_trees.h"
#include "testing/file_size_limit.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "weights/vornwgt_run_test.h"
#include "weights/command_line.h"
#include "weights/weights_file_outline.h"

namespace {

namespace fs = std::filesystem;

// Sorted because a directory iterator gives names in no set order. Comparing the whole listing
// also catches stray temporary files and backups that no test names.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Leaves Price, Upkeep and Quality for options A and B; then Cost renamed
// with `was`, Price in capitals, Upkeep replaced by Legroom, and the
// options in another order with a new one.
const std::string Before =
    "options: [A, B]\nfeatures:\n  - name: Cost\n    weight: 60\n    features:\n"
    "      - {name: Price, weight: 70}\n      - {name: Upkeep, weight: 30}\n  - {name: Quality, weight: 40}\n";
// Only `was: Cost` ties Costs to the old feature. PRICE needs none, as names match regardless of
// case, and Legroom has none, so it counts as new and Upkeep as removed.
const std::string After =
    "options: [B, A, C]\nfeatures:\n  - name: Costs\n    was: Cost\n    weight: 60\n    features:\n"
    "      - {name: PRICE, weight: 70}\n      - {name: Legroom, weight: 30}\n  - {name: Quality, weight: 40}\n";
// Stored leaf by leaf, with one value per option in the options' order: Price A=80 B=60, Upkeep
// A=40 B=90, Quality A=70 B=0.
const std::vector<std::int16_t> AnnasValues = {80, 60, 40, 90, 70, 0};
// The same values in the order B, A, C: PRICE takes 60, 80 and 0 for the new C, Legroom starts as
// 0, 0, 0, and Quality's 70, 0 becomes 0, 70, 0.
const std::vector<std::int16_t> AnnasValuesAfter = {60, 80, 0, 0, 0, 0, 0, 70, 0};
// The removed leaf's values are printed in the old order of options, A then B, hence [40, 90].
const std::string AnnaMoved =
    "vornwgt: ANNA.VAL: values moved to the new tree, the old file kept as ANNA.VAL.1; 2 leaves keep their values; "
    "new at 0: 'Costs > Legroom'; removed: 'Cost > Upkeep' [40, 90]; new option at 0: 'C'\n";

// Each test starts with DECISION.WGT built from Before and an ANNA.VAL that fits it: 3 leaves for
// 2 options, so 6 values.
class MigrationRunTest : public testing::Test {
 protected:
  // ANNA.VAL is written only after the build, so that build finds no values file beside the tree.
  // A failed ASSERT here keeps the test's body from running on a half-made state.
  void SetUp() override {
    WriteFileBytes("decision.yaml", Before);
    ASSERT_EQ(Vornwgt({"build", "decision.yaml"}).Status, 0);
    WriteFileBytes("ANNA.VAL", ValuesFileBytes("Anna", AnnasValues));
  }

  // Members are constructed before SetUp runs, so the relative names used there already lie in the
  // scratch directory.
  ScratchDirectory directory;
};

// Covers three kinds of neighbour in one build: a file that follows the tree, a link to that same
// file, which must not be moved a second time, and a file that fits neither tree, which only gets
// a warning.
TEST_F(MigrationRunTest, BuildMovesTheValuesFilesBesideAndKeepsEachOldOne) {
  const std::string anna = ReadFileBytes("ANNA.VAL");
  // An unusual mode, so that the check below shows that both the replacement and the backup take
  // it over instead of a default.
  chmod("ANNA.VAL", 0640);
  symlink("ANNA.VAL", "LINK.VAL");
  WriteFileBytes("OTHER.VAL", ValuesFileBytes("", {1, 2}));  // for another tree
  WriteFileBytes("decision.yaml", After);
  Outcome run = Vornwgt({"build", "decision.yaml", "--force"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "vornwgt: wrote DECISION.WGT: 3 options, 4 features, 3 leaves\n" + AnnaMoved +
                         "vornwgt: LINK.VAL: the same file as ANNA.VAL\n"
                         "vornwgt: the old tree is kept as DECISION.WGT.1\n");
  // The size is 47 bytes plus the name plus two per value. With an empty name, 2 values give 51
  // bytes, and 3 options on 3 leaves need 47 + 18 = 65.
  EXPECT_EQ(run.Err, "OTHER.VAL: warning: 51 bytes, but the new tree needs 65 (3 options on 3 leaves); its values are "
                     "read by position and would land on other features\n");
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), ValuesFileBytes("Anna", AnnasValuesAfter));
  EXPECT_EQ(ReadFileBytes("ANNA.VAL.1"), anna);
  struct stat status;
  for (const char* name : {"ANNA.VAL", "ANNA.VAL.1"}) {
    ASSERT_EQ(stat(name, &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << name;
  }
  // Replacing a file by way of the link's name would have turned the link into a separate file.
  EXPECT_TRUE(fs::is_symlink("LINK.VAL"));
  EXPECT_EQ(ReadFileBytes("OTHER.VAL"), ValuesFileBytes("", {1, 2}));

  // Built again, nothing moves: the file is not touched and has no new backup.
  ASSERT_EQ(stat("ANNA.VAL", &status), 0);
  // A moved file is replaced whole and so would get another inode even with equal bytes; the same
  // number shows that nothing was written.
  const ino_t inode = status.st_ino;
  run = Vornwgt({"build", "decision.yaml", "--force"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "vornwgt: wrote DECISION.WGT: 3 options, 4 features, 3 leaves\n"
                     "vornwgt: ANNA.VAL: every value stays where it is; left untouched\n"
                     "vornwgt: LINK.VAL: the same file as ANNA.VAL\n");
  ASSERT_EQ(stat("ANNA.VAL", &status), 0);
  EXPECT_EQ(status.st_ino, inode);
  // There is no DECISION.WGT.2 either: the old tree is kept only when some values file moves with
  // it.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ANNA.VAL", "ANNA.VAL.1", "DECISION.WGT", "DECISION.WGT.1", "LINK.VAL",
                                                 "OTHER.VAL", "decision.yaml"}));
}

// The strict run comes first and must write nothing, since the second run can give the same
// warning only while DECISION.WGT still holds the old tree.
TEST_F(MigrationRunTest, NoMigrateLeavesTheFilesAsTheyAreAndWarns) {
  const std::string anna = ReadFileBytes("ANNA.VAL");
  WriteFileBytes("decision.yaml", After);
  const std::string warning = "ANNA.VAL: warning: left as it is (--no-migrate); read by position, its values land on "
                              "other features of the new tree\n";
  Outcome run = Vornwgt({"build", "decision.yaml", "--force", "--no-migrate", "--strict"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, warning + "vornwgt: 1 warning with --strict; nothing written\n");
  run = Vornwgt({"build", "decision.yaml", "--force", "--no-migrate"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "vornwgt: wrote DECISION.WGT: 3 options, 4 features, 3 leaves\n");
  EXPECT_EQ(run.Err, warning);
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), anna);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ANNA.VAL", "DECISION.WGT", "decision.yaml"}));
}

TEST_F(MigrationRunTest, ValuesThatCannotFollowWriteNothing) {
  // Taken away so that the next build, which sets up a tree with two leaves named 'a', has no
  // values to move.
  fs::remove("ANNA.VAL");
  WriteFileBytes("decision.yaml", "options: [A, B]\nfeatures:\n  - {name: a, weight: 50}\n  - {name: a, weight: 50}\n"
                                  "  - {name: b, weight: 0}\n");
  ASSERT_EQ(Vornwgt({"build", "decision.yaml", "--force"}).Status, 0);
  const std::string weights = ReadFileBytes("DECISION.WGT");
  const std::string anna = ValuesFileBytes("Anna", AnnasValues);
  // Anna's 6 values fit this tree as well, 3 leaves for 2 options, so the next build has to try to
  // move them.
  WriteFileBytes("ANNA.VAL", anna);
  // One 'a' now faces two old leaves of that name, and nothing tells whose values it should take.
  // The message points at 3:5, where that feature's map begins.
  WriteFileBytes("decision.yaml", "options: [A, B]\nfeatures:\n  - {name: a, weight: 100}\n  - {name: c, weight: 0}\n");
  Outcome run = Vornwgt({"build", "decision.yaml", "--force"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "decision.yaml:3:5: 'a' could take the values of any of the 2 old leaves 'a'\n"
                     "vornwgt: the values of ANNA.VAL cannot follow the new tree; nothing written (--no-migrate "
                     "writes DECISION.WGT and leaves the values files as they are)\n");
  EXPECT_EQ(ReadFileBytes("DECISION.WGT"), weights);
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), anna);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ANNA.VAL", "DECISION.WGT", "decision.yaml"}));
  // With no values file for the old tree there is nothing to move.
  fs::remove("ANNA.VAL");
  // The outline that was just refused now builds: an ambiguous name matters only when a values
  // file depends on it.
  EXPECT_EQ(Vornwgt({"build", "decision.yaml", "--force"}).Status, 0);
}

// A wide tree: `leaves` leaves f1, f2, ... for nine options.
std::string Wide(int leaves) {
  // The plain digits are taken as option names, because the outline reader refuses a number as a
  // text only when it is tagged as an integer.
  std::string yaml = "options: [1, 2, 3, 4, 5, 6, 7, 8, 9]\nfeatures:\n";
  for (int leaf = 1; leaf <= leaves; ++leaf) yaml += "  - {name: f" + std::to_string(leaf) + ", weight: 1}\n";
  return yaml;
}

// The values file cannot be written after the weights file was: it keeps
// its old values, and the old weights file is kept to move them later.
// A weights file reached through a link is read by the values files
// beside the link and by those beside the file it leads to: both follow.
TEST_F(MigrationRunTest, ThroughALinkTheValuesFilesOfBothDirectoriesMove) {
  // ANNA.VAL stays beside the link while BORIS.VAL lies beside the real file, so a search of only
  // one of the two directories would leave one of them behind.
  fs::create_directory("sub");
  fs::rename("DECISION.WGT", "sub/DECISION.WGT");
  WriteFileBytes("sub/BORIS.VAL", ValuesFileBytes("Boris", AnnasValues));
  fs::create_symlink("sub/DECISION.WGT", "LINK.WGT");
  WriteFileBytes("decision.yaml", After);
  const Outcome run = Vornwgt({"build", "decision.yaml", "-o", "LINK.WGT", "--force"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), ValuesFileBytes("Anna", AnnasValuesAfter));
  EXPECT_EQ(ReadFileBytes("sub/BORIS.VAL"), ValuesFileBytes("Boris", AnnasValuesAfter));
  EXPECT_NE(run.Out.find("vornwgt: sub/BORIS.VAL: values moved to the new tree, the old file kept as "
                         "sub/BORIS.VAL.1;"),
            std::string::npos)
      << run.Out;
  // The new tree must go to the file the link leads to; written over the link, it would leave
  // sub/DECISION.WGT with the old tree beside values already moved.
  EXPECT_TRUE(fs::is_symlink("LINK.WGT"));
}

// The tree and the values move as one step: a values file that cannot be
// written leaves the weights file as it was too, and nothing behind.
TEST_F(MigrationRunTest, AValuesFileThatCannotBeWrittenLeavesTheOldTree) {
  fs::remove("ANNA.VAL");
  WriteFileBytes("decision.yaml", Wide(100));
  ASSERT_EQ(Vornwgt({"build", "decision.yaml", "--force"}).Status, 0);
  const std::string weights = ReadFileBytes("DECISION.WGT");
  // 100 leaves for 9 options make 900 values, so the old file has 47 + 4 + 1800 = 1851 bytes and
  // its backup fits under the limit of 3000. The file for 200 leaves needs 51 + 3600 = 3651 and
  // does not.
  std::vector<std::int16_t> values(900);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i % 101);
  const std::string anna = ValuesFileBytes("Anna", values);
  WriteFileBytes("ANNA.VAL", anna);
  // The limit applies to a whole process, so the build runs inside EXPECT_EXIT, in a child that
  // ends with the build's status. The child prints the captured errors itself, as the pattern is
  // matched against its standard error.
  WriteFileBytes("decision.yaml", Wide(200));
  // The new weights file and the backups fit under the limit; the new values file does not.
  EXPECT_EXIT(
      {
        LimitFileSize(3000);
        const Outcome run = Vornwgt({"build", "decision.yaml", "--force"});
        std::fprintf(stderr, "%s", run.Err.c_str());
        std::_Exit(run.Status);
      },
      testing::ExitedWithCode(1), "\nvornwgt: cannot write ANNA.VAL: File too large .write.; nothing written\n$");
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), anna);
  EXPECT_EQ(ReadFileBytes("DECISION.WGT"), weights);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"ANNA.VAL", "DECISION.WGT", "decision.yaml"}));

  // Run again without the limit, the same build succeeds, and its backups get the number 1, so the
  // failed run used up none.
  const Outcome run = Vornwgt({"build", "decision.yaml", "--force"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The options are unchanged and f1 to f100 still come first, so the old 900 values keep their
  // positions and the 900 for f101 to f200 follow as zeros.
  values.resize(1800, 0);
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), ValuesFileBytes("Anna", values));
  EXPECT_EQ(ReadFileBytes("ANNA.VAL.1"), anna);
  EXPECT_EQ(ReadFileBytes("DECISION.WGT.1"), weights);
}

// One call mixes a file that moves, the same file under another path, one that already fits the
// new tree and one that does not exist. The faults make the status 1 but do not stop ANNA.VAL from
// moving.
TEST_F(MigrationRunTest, MigrateMovesTheNamedFilesOnce) {
  WriteFileBytes("after.yaml", After);
  ASSERT_EQ(Vornwgt({"build", "after.yaml", "-o", "NEW.WGT"}).Status, 0);
  fs::create_directory("jury");
  fs::rename("ANNA.VAL", "jury/ANNA.VAL");
  WriteFileBytes("BORIS.VAL", ValuesFileBytes("Boris", std::vector<std::int16_t>(9, 5)));  // for the new tree
  Outcome run = Vornwgt({"migrate", "DECISION.WGT", "after.yaml", "jury/ANNA.VAL", "jury/../jury/ANNA.VAL", "BORIS.VAL",
                         "missing.VAL"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "vornwgt: jury/ANNA.VAL: values moved to the new tree, the old file kept as jury/ANNA.VAL.1; 2 "
                     "leaves keep their values; new at 0: 'Costs > Legroom'; removed: 'Cost > Upkeep' [40, 90]; new "
                     "option at 0: 'C'\n"
                     "vornwgt: jury/../jury/ANNA.VAL: the same file as jury/ANNA.VAL\n");
  // With the 5 letters of Boris, 9 values give 47 + 5 + 18 = 70 bytes, where the old tree's 6
  // values would give 64.
  EXPECT_EQ(run.Err, "vornwgt: BORIS.VAL: 70 bytes, but DECISION.WGT needs 64; it fits after.yaml already; left as "
                     "it is\n"
                     "vornwgt: cannot read missing.VAL: No such file or directory\n");
  EXPECT_EQ(ReadFileBytes("jury/ANNA.VAL"), ValuesFileBytes("Anna", AnnasValuesAfter));
  EXPECT_EQ(ReadFileBytes("BORIS.VAL"), ValuesFileBytes("Boris", std::vector<std::int16_t>(9, 5)));

  // A weights file holds no `was`: given as the new tree, the renamed
  // feature's leaves are new.
  WriteFileBytes("CARL.VAL", ValuesFileBytes("Carl", AnnasValues));
  run = Vornwgt({"migrate", "DECISION.WGT", "NEW.WGT", "CARL.VAL"});
  EXPECT_EQ(run.Status, 0);
  // Only Quality is still found under its old path; without `was`, 'Costs > PRICE' has no link to
  // 'Cost > Price', whose values are dropped.
  EXPECT_EQ(run.Out, "vornwgt: CARL.VAL: values moved to the new tree, the old file kept as CARL.VAL.1; 1 leaf keeps "
                     "its values; new at 0: 'Costs > PRICE', 'Costs > Legroom'; removed: 'Cost > Price' [80, 60], "
                     "'Cost > Upkeep' [40, 90]; new option at 0: 'C'\n");

  // Two options that differ only in case are both matched to the old 'A', a conflict among the
  // options instead of the leaves.
  WriteFileBytes("two.yaml", "options: [A, a]\nfeatures:\n  - {name: Quality, weight: 100}\n");
  ASSERT_EQ(Vornwgt({"build", "two.yaml"}).Status, 0);
  // The backup is given because it still holds the 6 values written for DECISION.WGT; CARL.VAL
  // itself now fits NEW.WGT.
  run = Vornwgt({"migrate", "DECISION.WGT", "TWO.WGT", "CARL.VAL.1"});
  EXPECT_EQ(run.Status, 1);
  // The new tree is a weights file, which has no lines to point at, so the conflict is reported
  // under the file's name alone.
  EXPECT_EQ(run.Err, "vornwgt: TWO.WGT: options 'A' and 'a' would both take the values of the old option 'A'\n"
                     "vornwgt: the values cannot follow TWO.WGT; nothing written\n");
}

// Random pairs of trees against what following each feature through its
// changes gives; every file that moves keeps its old bytes in its backup.
TEST_F(MigrationRunTest, OnRandomPairsOfTreesEachValueLandsWhereItWasMovedByHand) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const ChangedTree change = RandomChangedTree(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + change.Changes + "\n" + change.OldOutline + "---\n" +
                 change.NewOutline);
    // A fresh directory for each seed; otherwise the first build would meet the PANEL.WGT and
    // JURY.VAL of the seed before.
    ScratchDirectory scratch;
    WriteFileBytes("before.yaml", change.OldOutline);
    ASSERT_EQ(Vornwgt({"build", "before.yaml", "-o", "PANEL.WGT"}).Status, 0);
    const std::vector<std::int16_t> values = RandomValues(change, seed);
    const std::string old = ValuesFileBytes("Jury " + std::to_string(seed), values);
    WriteFileBytes("JURY.VAL", old);
    WriteFileBytes("after.yaml", change.NewOutline);
    const Outcome run = Vornwgt({"build", "after.yaml", "-o", "PANEL.WGT", "--force"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string expected = ValuesFileBytes("Jury " + std::to_string(seed), MovedByHand(change, values));
    EXPECT_EQ(ReadFileBytes("JURY.VAL"), expected);
    // When the expected bytes equal the old ones, the file must be left untouched, so a backup has
    // to exist exactly when they differ.
    const bool moved = expected != old;
    EXPECT_EQ(fs::exists("JURY.VAL.1"), moved);
    if (moved) {
      EXPECT_EQ(ReadFileBytes("JURY.VAL.1"), old);
    }
    // A new leaf that takes over an old one has a source of 0 or more; the negative ones start
    // empty and are not counted as kept.
    const long kept = std::count_if(change.LeafSource.begin(), change.LeafSource.end(), [](int s) { return s >= 0; });
    const std::string said = moved ? std::to_string(kept) + (kept == 1 ? " leaf keeps" : " leaves keep")
                                   : "every value stays where it is";
    EXPECT_NE(run.Out.find(said), std::string::npos) << run.Out;
  }
}

}  // namespace
