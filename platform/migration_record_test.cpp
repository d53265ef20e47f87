#include "platform/migration_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/ordinary_user.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

const Text Record = ".A.WGT.migration";

// A step of four files as a build leaves it at its commit point: the backup
// of X.VAL, the tree A.WGT, and the values files X.VAL and Y.VAL, each new
// version beside its target.
MigrationRecord FourFiles() {
  MigrationRecord record;
  record.Files = {
      {RecordedRole::Backup, "X.VAL.1", ".X.VAL.1.tmp-1-aaaaaa", false, 0, BytesChecksum("x-old")},
      {RecordedRole::Weights, "A.WGT", ".A.WGT.tmp-1-aaaaaa", true, BytesChecksum("w-old"), BytesChecksum("w-new")},
      {RecordedRole::Values, "X.VAL", ".X.VAL.tmp-1-aaaaaa", true, BytesChecksum("x-old"), BytesChecksum("x-new")},
      {RecordedRole::Values, "Y.VAL", ".Y.VAL.tmp-1-aaaaaa", true, BytesChecksum("y-old"), BytesChecksum("y-new")},
  };
  record.OldTree = "A.WGT.1";
  record.NewTree = "a.yaml";
  return record;
}

void WriteCommitPoint() {
  WriteFileBytes("A.WGT", "w-old");
  WriteFileBytes("X.VAL", "x-old");
  WriteFileBytes("Y.VAL", "y-old");
  WriteFileBytes(".X.VAL.1.tmp-1-aaaaaa", "x-old");
  WriteFileBytes(".A.WGT.tmp-1-aaaaaa", "w-new");
  WriteFileBytes(".X.VAL.tmp-1-aaaaaa", "x-new");
  WriteFileBytes(".Y.VAL.tmp-1-aaaaaa", "y-new");
  ASSERT_EQ(WriteMigrationRecord(Record, FourFiles()), 0);
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Contents(const std::vector<std::string>& names) {
  std::vector<std::string> contents;
  for (const std::string& name : names) contents.push_back(fs::exists(name) ? ReadFileBytes(name) : "-");
  return contents;
}

const std::vector<std::string> Targets = {"A.WGT", "X.VAL", "Y.VAL", "X.VAL.1"};

// A kill may come after any rename of the step: whatever was renamed, the
// next start finishes the rest, and only the step's files are left.
TEST(MigrationRecordTest, AStepKilledAfterAnyRenameIsFinished) {
  const std::vector<std::pair<std::string, std::string>> renames = {{".X.VAL.1.tmp-1-aaaaaa", "X.VAL.1"},
                                                                    {".A.WGT.tmp-1-aaaaaa", "A.WGT"},
                                                                    {".X.VAL.tmp-1-aaaaaa", "X.VAL"},
                                                                    {".Y.VAL.tmp-1-aaaaaa", "Y.VAL"}};
  for (std::size_t done = 0; done <= renames.size(); ++done) {
    SCOPED_TRACE(std::to_string(done) + " renamed before the kill");
    ScratchDirectory directory;
    WriteCommitPoint();
    for (std::size_t i = 0; i < done; ++i) fs::rename(renames[i].first, renames[i].second);
    const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {"*.WGT"});
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].Outcome, MigrationOutcome::Finished);
    EXPECT_EQ(MigrationNotice(rolled[0]), "A.WGT: an interrupted migration was finished; the values files follow its "
                                          "tree.");
    EXPECT_EQ(Contents(Targets), (std::vector<std::string>{"w-new", "x-new", "y-new", "x-old"}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A.WGT", "X.VAL", "X.VAL.1", "Y.VAL"}));
    EXPECT_TRUE(RollForwardMigrations(".", {"*.WGT"}).empty());
  }
}

// Where a target cannot be made new: before the tree moved, the step is
// undone and the old state stands; after, the record stays and names the
// command that finishes the move, and nothing else is touched.
TEST(MigrationRecordTest, AStepThatCannotBeFinishedIsUndoneOrNamesItsWayOn) {
  struct Case {
    const char* Name;
    std::vector<std::string> Renamed;  // temporary files renamed before the kill
    const char* Spoiled;               // a file then lost or changed
    const char* SpoiledWith;           // its new bytes, or null: removed
    MigrationOutcome Outcome;
    std::vector<std::string> After;    // A.WGT, X.VAL, Y.VAL, X.VAL.1
  };
  const std::vector<Case> cases = {
      {"the tree's new version is lost", {}, ".A.WGT.tmp-1-aaaaaa", nullptr, MigrationOutcome::Undone,
       {"w-old", "x-old", "y-old", "-"}},
      {"the tree's new version is damaged", {".X.VAL.1.tmp-1-aaaaaa"}, ".A.WGT.tmp-1-aaaaaa", "w-ne",
       MigrationOutcome::Undone, {"w-old", "x-old", "y-old", "x-old"}},
      {"a values file's new version is lost", {".X.VAL.1.tmp-1-aaaaaa", ".A.WGT.tmp-1-aaaaaa"},
       ".Y.VAL.tmp-1-aaaaaa", nullptr, MigrationOutcome::Unfinished, {"w-new", "x-new", "y-old", "x-old"}},
      {"an old-tree editor saved a values file", {".X.VAL.1.tmp-1-aaaaaa", ".A.WGT.tmp-1-aaaaaa"}, "Y.VAL",
       "y-saved", MigrationOutcome::Unfinished, {"w-new", "x-new", "y-saved", "x-old"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory directory;
    WriteCommitPoint();
    for (const std::string& name : c.Renamed) fs::rename(name, name.substr(1, name.find(".tmp-") - 1));
    if (c.SpoiledWith == nullptr) {
      fs::remove(c.Spoiled);
    } else {
      WriteFileBytes(c.Spoiled, c.SpoiledWith);
    }
    const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {});
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].Outcome, c.Outcome);
    EXPECT_EQ(Contents(Targets), c.After);
    if (c.Outcome == MigrationOutcome::Undone) {
      EXPECT_EQ(MigrationNotice(rolled[0]), "A.WGT: an interrupted migration was undone before any value moved.");
      EXPECT_FALSE(fs::exists(Record));
      for (const std::string& entry : Entries()) EXPECT_EQ(entry.find(".tmp-"), std::string::npos) << entry;
      continue;
    }
    EXPECT_EQ(rolled[0].Stuck, std::vector<Text>{"Y.VAL"});
    EXPECT_EQ(rolled[0].Finish, "vornwgt migrate A.WGT.1 a.yaml Y.VAL");
    EXPECT_TRUE(AnyUnfinished(rolled));
    // Met again, it stands as it stood.
    const std::vector<RolledForwardMigration> again = RollForwardMigrations(".", {});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].Outcome, MigrationOutcome::Unfinished);
    EXPECT_EQ(Contents(Targets), c.After);
  }
}

// Only the runner's own record, and its own temporary files, are honoured.
TEST(MigrationRecordTest, ARecordOrTemporaryFileOfAnotherUserChangesNothing) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to make files of another user";
  {
    ScratchDirectory directory;
    WriteCommitPoint();
    GiveToOrdinaryUser(Record);
    const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {});
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].Outcome, MigrationOutcome::SetAside);
    EXPECT_EQ(MigrationNotice(rolled[0]), ".A.WGT.migration: set aside, not a migration of this user's (it belongs "
                                          "to nobody)");
    EXPECT_FALSE(AnyUnfinished(rolled));
    EXPECT_EQ(Contents(Targets), (std::vector<std::string>{"w-old", "x-old", "y-old", "-"}));
  }
  {
    ScratchDirectory directory;
    WriteCommitPoint();
    fs::rename(Record, ".real");
    fs::create_symlink(".real", Record);
    const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {});
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].Outcome, MigrationOutcome::SetAside);
    EXPECT_EQ(Contents(Targets), (std::vector<std::string>{"w-old", "x-old", "y-old", "-"}));
  }
  {
    // A new version planted by another user is no new version.
    ScratchDirectory directory;
    WriteCommitPoint();
    GiveToOrdinaryUser(".A.WGT.tmp-1-aaaaaa");
    const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {});
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].Outcome, MigrationOutcome::Undone);
    EXPECT_EQ(Contents(Targets), (std::vector<std::string>{"w-old", "x-old", "y-old", "-"}));
  }
}

TEST(MigrationRecordTest, ADamagedRecordIsRefusedAndABackupNeverReplacesAFile) {
  {
    ScratchDirectory directory;
    WriteCommitPoint();
    std::string bytes = ReadFileBytes(Record);
    bytes[bytes.size() / 2] ^= 1;
    WriteFileBytes(Record, bytes);
    const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {});
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].Outcome, MigrationOutcome::Unfinished);
    EXPECT_EQ(MigrationNotice(rolled[0]), "an interrupted migration of A.WGT cannot be finished (the record is "
                                          "damaged); check its files, then remove .A.WGT.migration");
    EXPECT_EQ(Contents(Targets), (std::vector<std::string>{"w-old", "x-old", "y-old", "-"}));
  }
  {
    ScratchDirectory directory;
    WriteCommitPoint();
    WriteFileBytes("X.VAL.1", "someone's");
    ASSERT_EQ(RollForwardMigrations(".", {}).at(0).Outcome, MigrationOutcome::Finished);
    EXPECT_EQ(Contents({"X.VAL.1", "X.VAL.2", "X.VAL"}), (std::vector<std::string>{"someone's", "x-old", "x-new"}));
  }
}

// A weights file reached through a link has its record beside the file it
// leads to, and a start beside the link finds it there.
TEST(MigrationRecordTest, TheRecordOfALinkedWeightsFileIsFoundThroughTheLink) {
  ScratchDirectory directory;
  fs::create_directory("sub");
  fs::current_path("sub");
  WriteCommitPoint();
  fs::current_path("..");
  fs::create_symlink("sub/A.WGT", "LINK.WGT");
  EXPECT_TRUE(RollForwardMigrations(".", {}).empty());
  const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {"*.WGT"});
  ASSERT_EQ(rolled.size(), 1u);
  EXPECT_EQ(rolled[0].Outcome, MigrationOutcome::Finished);
  EXPECT_EQ(ReadFileBytes("sub/Y.VAL"), "y-new");
  EXPECT_EQ(ReadFileBytes("sub/X.VAL.1"), "x-old");
}

}  // namespace
