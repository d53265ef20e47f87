/*
 * Checks saving, loading and measuring of values files on real files in a scratch directory,
 * against bytes spelled out here or built by ValuesFileBytes. The fixture loads a small tree into
 * the shared Loaded and names a values file that does not exist yet; a test then writes that file
 * itself or gives the leaves arrays and saves. Runs that end the program or change the user happen
 * in the child of a death test: what they do to memory is lost to the parent, but the files they
 * leave can be examined afterwards.
 */
#include "model/values_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "testing/file_size_limit.h"
#include "testing/ordinary_user.h"
#include "testing/program_state.h"
#include "testing/scratch_directory.h"
#include "testing/tree_builder.h"
#include "testing/weights_writer.h"

namespace {

// The worked example from its separator on: owner "Panel", Price 80 60,
// Upkeep 40 90, Quality 70 0.
const std::string PanelValuesTail =
    HexBytes("1A 05 05 50 61 6E 65 6C 50 00 3C 00 28 00 5A 00 46 00 00 00");

// The panel's tree has the leaves Price and Upkeep under Cost, and Quality beside Cost. With two
// options that makes six values, listed in the tests in the order Price, Upkeep, Quality.
class ValuesFileTest : public testing::Test {
 protected:
  // The reset comes first because Loaded and OwnerText are shared by the whole process and would
  // carry over from the test before. The leaves have no arrays after this.
  void SetUp() override {
    ResetSharedState();
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    workspace.WeightsFileName = "PANEL.WGT";
    LoadWeightsFile(workspace);
    workspace.ValuesFileName = "PANEL.VAL";
  }

  // The values of every leaf in tree-walk order, OptionCount per leaf.
  static std::vector<int> LeafValues() {
    std::vector<int> values;
    for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
      if (!IsLeaf(node)) continue;
      // Noted as a failure and passed over, so that the test goes on to its comparison instead of
      // reading through null.
      if (node->Values == nullptr) {
        ADD_FAILURE() << node->Name << " has no values";
        continue;
      }
      for (int option = 1; option <= Loaded.OptionCount; ++option) {
        values.push_back((*node->Values)[option]);
      }
    }
    return values;
  }

  // Needs an array on each leaf, so CreateTreeValues or a load must come first. `values` holds
  // OptionCount numbers per leaf, six for the panel; at() throws when there are too few, and
  // surplus ones go unnoticed.
  void SetLeafValues(const std::vector<std::int16_t>& values) {
    std::size_t next = 0;
    for (FeatureNode* node = Loaded.TreeRoot; node != nullptr; node = NextInPreorder(node)) {
      if (!IsLeaf(node)) continue;
      for (int option = 1; option <= Loaded.OptionCount; ++option) {
        (*node->Values)[option] = values.at(next++);
      }
    }
  }

  // A failed ASSERT leaves this helper but not the test that called it, which runs on with the
  // failure recorded.
  void Save() {
    const SaveResult result = SaveValuesFile(workspace);
    ASSERT_EQ(result.Code, 0) << result.Operation << " errno " << result.SystemError;
  }

  ScratchDirectory scratch;
  Workspace workspace;
};

// Names in the scratch directory other than the given ones: temporary files
// a save left behind.
std::vector<std::string> OtherEntries(const std::vector<std::string>& expected) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
      others.push_back(name);
    }
  }
  return others;
}

TEST_F(ValuesFileTest, BannerAndOwnerAtStart) {
  // With its own length byte, the separator and the two owner-length bytes, these 43 characters
  // make the 47 fixed bytes of a header: 1 + 43 + 1 + 2.
  EXPECT_EQ(ValuesFileBanner.size(), 43u);
  EXPECT_EQ(ValuesFileBanner.substr(0, 18), "VORNVAL data file.");
  EXPECT_FALSE(DefaultOwnerText.empty());
  OwnerText = "someone";
  ResetValuesFileState();
  EXPECT_EQ(OwnerText, DefaultOwnerText);
}

TEST_F(ValuesFileTest, WorkedExampleIsWrittenByteForByteWithLevelsHidden) {
  CreateTreeValues(Loaded.TreeRoot);
  SetLeafValues({80, 60, 40, 90, 70, 0});
  OwnerText = "Panel";
  Loaded.VisibleDepth = 1;  // hidden levels play no part
  // Set by hand, since assigning values through SetLeafValues does not touch the flag and the save
  // has to be seen clearing it.
  Loaded.Modified = true;
  Save();
  EXPECT_FALSE(Loaded.Modified);
  const std::string bytes = ReadFileBytes("PANEL.VAL");
  // 47 fixed bytes, 5 of owner text and 3 leaves x 2 options x 2 bytes: 47 + 5 + 12 = 64.
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[0], 43);
  EXPECT_EQ(bytes.substr(1, 43), ValuesFileBanner);
  EXPECT_EQ(bytes.substr(44), PanelValuesTail);
  EXPECT_EQ(OtherEntries({"PANEL.WGT", "PANEL.VAL"}), std::vector<std::string>{});
}

TEST_F(ValuesFileTest, WorkedExampleLoadsItsValuesAndOwner) {
  // Built by the helper and not by a save, so a mistake shared by writer and reader cannot hide
  // here.
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  Loaded.VisibleDepth = 1;
  Loaded.Modified = true;
  LoadValuesFile(workspace);
  EXPECT_EQ(LeafValues(), (std::vector<int>{80, 60, 40, 90, 70, 0}));
  EXPECT_EQ(OwnerText, "Panel");
  EXPECT_TRUE(Loaded.Modified);  // loading leaves the flag alone
  EXPECT_EQ(Loaded.TreeRoot->Values, nullptr);  // Cost is no leaf
}

// Differing owner-text length bytes: the values follow the first one's
// count of characters, the owner text is the shorter count, and a save
// writes the header anew with one length twice.
TEST_F(ValuesFileTest, DifferingLengthBytesLoadAsEveryReaderTakesThem) {
  // The second number of each pair picks the file. "Panel" with second byte 2 gives "Pa", though
  // the values start after five characters; "Pa" with second byte 9 stays at the two characters
  // that were read.
  for (const auto& [second, values] : {std::pair{2, 0}, std::pair{9, 1}}) {
    SCOPED_TRACE(second);
    std::string file = values == 0 ? ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0})
                                   : ValuesFileBytes("Pa", {80, 60, 40, 90, 70, 0});
    // Offset 46 is the second length byte: the banner and its length take 0 to 43, the separator
    // 44, the first length byte 45.
    file[46] = static_cast<char>(second);
    WriteFileBytes("PANEL.VAL", file);
    LoadValuesFile(workspace, FileAccess::ReadOnly);
    EXPECT_EQ(LeafValues(), (std::vector<int>{80, 60, 40, 90, 70, 0}));
    EXPECT_EQ(OwnerText, "Pa");
    Save();
    EXPECT_EQ(ReadFileBytes("PANEL.VAL").substr(44), ValuesFileBytes("Pa", {80, 60, 40, 90, 70, 0}).substr(44));
  }
}

TEST_F(ValuesFileTest, ForeignOwnerSurvivesLoadAndSaveByteIdentical) {
  // The ends of the 16-bit range and a negative number show that values pass through without being
  // clamped to a scale.
  const std::string original = ValuesFileBytes("Jury 1", {-1, 100, 32767, -32768, 0, 7});
  WriteFileBytes("PANEL.VAL", original);
  LoadValuesFile(workspace, FileAccess::ReadOnly);
  Save();
  const std::string first = ReadFileBytes("PANEL.VAL");
  EXPECT_EQ(first.substr(44), original.substr(44));

  // Drops the tree and the owner text, so the second save can draw on nothing but what the file
  // gave back. The workspace is a member of the fixture and keeps its file names.
  ResetSharedState();
  LoadWeightsFile(workspace);
  LoadValuesFile(workspace);
  EXPECT_EQ(OwnerText, "Jury 1");
  Save();
  // Compared whole this time, banner included, because both files come from a save.
  EXPECT_EQ(ReadFileBytes("PANEL.VAL"), first);
}

TEST_F(ValuesFileTest, EmptyOwnerTextIsTwoZeroBytes) {
  CreateTreeValues(Loaded.TreeRoot);
  SetLeafValues({1, 2, 3, 4, 5, 6});
  OwnerText = "";
  Save();
  const std::string bytes = ReadFileBytes("PANEL.VAL");
  // No owner text: the values follow the fixed 47 bytes directly, 6 x 2 = 12 of them. The first,
  // 1, is stored low byte first as 01 00.
  ASSERT_EQ(bytes.size(), 47u + 12u);
  EXPECT_EQ(bytes.substr(45, 2), std::string(2, '\0'));
  EXPECT_EQ(bytes.substr(47, 2), HexBytes("01 00"));
  LoadValuesFile(workspace);
  EXPECT_EQ(OwnerText, "");
  EXPECT_EQ(LeafValues(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ValuesFileTest, EmptyTreeOrNoOptionsGiveTheHeaderOnly) {
  OwnerText = "Panel";
  // With no options a leaf still gets its array but adds no bytes, which leaves 47 + 5 for the
  // header with "Panel".
  Loaded.OptionCount = 0;
  CreateTreeValues(Loaded.TreeRoot);
  Save();
  EXPECT_EQ(ReadFileBytes("PANEL.VAL").size(), 47u + 5u);
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("Panel", {}));
  LoadValuesFile(workspace);
  EXPECT_NE(NodeNamed("Quality")->Values, nullptr);

  // Now there is no tree at all: the save must stop after the header, and the load must not start
  // a walk. The owner text is the default again.
  ResetSharedState();
  ASSERT_FALSE(TreePresent());
  Save();
  const std::string header = ReadFileBytes("PANEL.VAL");
  ASSERT_EQ(header.size(), 47u + DefaultOwnerText.size());
  EXPECT_EQ(header.substr(47), DefaultOwnerText);
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("x", {1, 2, 3}));  // extra bytes are never read
  LoadValuesFile(workspace);
  EXPECT_EQ(OwnerText, "x");
}

TEST_F(ValuesFileTest, ShortFileEndsWithReadErrorExtraBytesDoNot) {
  // Five of six values: the first two leaves take 8 bytes, and the third asks for 4 where 2 are
  // left. The report names ReadTreeValues because the header was whole.
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70}));
  EXPECT_EXIT(LoadValuesFile(workspace), testing::ExitedWithCode(100),
              "^Runtime error 100 at ReadTreeValues in PANEL\\.VAL\\.");
  // 49 bytes end after "Pa" of "Panel", inside the header, so the report names LoadValuesFile
  // instead.
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("Panel", {}).substr(0, 49));
  EXPECT_EXIT(LoadValuesFile(workspace), testing::ExitedWithCode(100),
              "^Runtime error 100 at LoadValuesFile in PANEL\\.VAL\\.");
  workspace.ValuesFileName = "NONE.VAL";
  EXPECT_EXIT(LoadValuesFile(workspace), testing::ExitedWithCode(2),
              "^Runtime error 2 at LoadValuesFile in NONE\\.VAL\\.");

  workspace.ValuesFileName = "PANEL.VAL";
  // Two values more than the tree takes: the load stops after the sixth and does not look for the
  // end of the file.
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0, 11, 12}));
  LoadValuesFile(workspace);
  EXPECT_EQ(LeafValues(), (std::vector<int>{80, 60, 40, 90, 70, 0}));
}

// A FIFO named like a values file, as the editor and the calculator may meet
// one in their directory searches, ends the run with the report at once;
// the alarm ends a run that would wait for a writer.
TEST_F(ValuesFileTest, AFifoEndsTheRunAtOnce) {
  ASSERT_EQ(mkfifo("PANEL.VAL", 0644), 0);
  for (const FileAccess access : {FileAccess::ReadOnly, FileAccess::ReadWrite}) {
    EXPECT_EXIT(
        {
          alarm(10);
          LoadValuesFile(workspace, access);
        },
        testing::ExitedWithCode(6), "^Runtime error 6 at LoadValuesFile in PANEL\\.VAL\\.");
  }
}

TEST_F(ValuesFileTest, ReadingAgainReusesEachLeafsArray) {
  WriteFileBytes("ONE.VAL", ValuesFileBytes("a", {1, 2, 3, 4, 5, 6}));
  WriteFileBytes("TWO.VAL", ValuesFileBytes("b", {9, 8, 7, 6, 5, 4}));
  workspace.ValuesFileName = "ONE.VAL";
  LoadValuesFile(workspace, FileAccess::ReadOnly);
  // Taken after the first load, because before it the leaf had no array. Code that keeps such a
  // pointer sees the new values after a second load.
  const ValueArray* before = NodeNamed("Upkeep")->Values;
  workspace.ValuesFileName = "TWO.VAL";
  LoadValuesFile(workspace, FileAccess::ReadOnly);
  EXPECT_EQ(NodeNamed("Upkeep")->Values, before);
  EXPECT_EQ(LeafValues(), (std::vector<int>{9, 8, 7, 6, 5, 4}));
}

TEST_F(ValuesFileTest, CreateCoversTheSubtreeAndFollowingSiblingsOnly) {
  FeatureNode* price = NodeNamed("Price");
  // The walk starts at Price and goes on to its sibling Upkeep, but does not climb to Cost and so
  // misses Quality.
  CreateTreeValues(price);
  EXPECT_NE(price->Values, nullptr);
  EXPECT_NE(NodeNamed("Upkeep")->Values, nullptr);
  EXPECT_EQ(NodeNamed("Quality")->Values, nullptr);  // a sibling of Cost, not of Price

  (*price->Values)[2] = 55;
  // Price and Upkeep have arrays by now, and one entry is 55; a second create must set existing
  // arrays to 0 as well as make the missing one.
  CreateTreeValues(Loaded.TreeRoot);
  EXPECT_EQ(LeafValues(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(ValuesFileTest, ReadOnlyFileLoadsOnlyForReading) {
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  // The test may run as root, whom permission bits do not stop. The file and directory are
  // therefore handed over, and each child changes to the ordinary user before it loads.
  GiveToOrdinaryUser(scratch.Path());
  GiveToOrdinaryUser("PANEL.VAL");
  chmod("PANEL.VAL", 0444);
  EXPECT_EXIT((BecomeOrdinaryUser(), LoadValuesFile(workspace, FileAccess::ReadWrite)),
              testing::ExitedWithCode(13), "^Runtime error 13 at LoadValuesFile in PANEL\\.VAL\\.");
  // The child compares the values itself and answers through its exit code, since the parent's
  // tree does not see a load made in the child.
  EXPECT_EXIT(
      {
        BecomeOrdinaryUser();
        LoadValuesFile(workspace, FileAccess::ReadOnly);
        _exit(LeafValues() == std::vector<int>{80, 60, 40, 90, 70, 0} ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A failed save: reports the step and the code, writes the outcome to
// standard error for the death test to match, and ends the child with it.
[[noreturn]] void SaveAndReport(Workspace& workspace) {
  const SaveResult result = SaveValuesFile(workspace);
  std::fprintf(stderr, "code %d operation %s modified %d\n", result.Code,
               result.Operation.c_str(), Loaded.Modified ? 1 : 0);
  // An exit code keeps eight bits, enough for the codes expected here (0, 13 and 101). stderr is
  // unbuffered, so _exit loses nothing of the line above.
  _exit(result.Code);
}

TEST_F(ValuesFileTest, FailedSaveLeavesTheOldFileAndReportsTheStep) {
  // Owner "old" makes this file 62 bytes long. The save that should replace it needs 47 + 17 + 12
  // = 76 with the default owner text, more than the limit of 50 bytes set further down.
  const std::string old = ValuesFileBytes("old", {1, 2, 3, 4, 5, 6});
  WriteFileBytes("PANEL.VAL", old);
  CreateTreeValues(Loaded.TreeRoot);
  Loaded.Modified = true;

  // The directory refuses a new entry and the file may not be written in
  // place: the create step fails.
  GiveToOrdinaryUser(scratch.Path());
  // PANEL.VAL is not handed over, only its directory is. Mode 0444 closes the way of writing in
  // place, and 0555 on the directory the way over a temporary file.
  chmod("PANEL.VAL", 0444);
  chmod(scratch.Path().c_str(), 0555);
  EXPECT_EXIT((BecomeOrdinaryUser(), SaveAndReport(workspace)), testing::ExitedWithCode(13),
              "code 13 operation create modified 1");
  // Given back its write permission, so that the next failure comes from the size limit and not
  // from the directory.
  chmod(scratch.Path().c_str(), 0755);

  // The file grows beyond what the process may write.
  EXPECT_EXIT((LimitFileSize(50), SaveAndReport(workspace)), testing::ExitedWithCode(101),
              "code 101 operation write modified 1");

  // Both children worked in this same directory, so a damaged old file or a leftover temporary one
  // would show here.
  EXPECT_EQ(ReadFileBytes("PANEL.VAL"), old);
  EXPECT_EQ(OtherEntries({"PANEL.WGT", "PANEL.VAL"}), std::vector<std::string>{});
}

// The evaluator may write the values file but not its directory: the save
// writes the file in place.
TEST_F(ValuesFileTest, SaveInADirectoryTheUserMayNotWrite) {
  WriteFileBytes("PANEL.VAL", ValuesFileBytes("old", {1, 2, 3, 4, 5, 6}));
  CreateTreeValues(Loaded.TreeRoot);
  SetLeafValues({80, 60, 40, 90, 70, 0});
  OwnerText = "Panel";
  Loaded.Modified = true;
  GiveToOrdinaryUser(scratch.Path());
  // Unlike in the failing case above, the file belongs to the user too, so it can be written
  // although no new name can be made beside it.
  GiveToOrdinaryUser("PANEL.VAL");
  chmod(scratch.Path().c_str(), 0555);
  // The two blanks after "operation" are right: a successful save has no failed step to name.
  EXPECT_EXIT((BecomeOrdinaryUser(), SaveAndReport(workspace)), testing::ExitedWithCode(0),
              "code 0 operation  modified 0");
  chmod(scratch.Path().c_str(), 0755);
  EXPECT_EQ(ReadFileBytes("PANEL.VAL").substr(44), PanelValuesTail);
}

TEST_F(ValuesFileTest, FailedCreateOrRenameReturnsTheSystemCode) {
  CreateTreeValues(Loaded.TreeRoot);
  std::filesystem::create_directory("DIR.VAL");
  // Something inside the directory would show if the save had emptied or replaced it.
  WriteFileBytes("DIR.VAL/INSIDE", "kept");
  struct Case {
    const char* Name;
    int Code;
    const char* Operation;
  };
  const Case cases[] = {
      {"DIR.VAL", EISDIR, "create"},      // a directory stands where the file goes
      {"NOPE/PANEL.VAL", ENOENT, "create"},  // no such directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Set anew for each case, as a save that wrongly succeeded would clear it.
    Loaded.Modified = true;
    workspace.ValuesFileName = c.Name;
    const SaveResult result = SaveValuesFile(workspace);
    EXPECT_EQ(result.Code, c.Code);
    // For a failed create, Code is the errno itself; a failed write, by contrast, has the code 101
    // in the test of failed saves.
    EXPECT_EQ(result.SystemError, c.Code);
    EXPECT_EQ(result.Operation, c.Operation);
    EXPECT_TRUE(Loaded.Modified);
  }
  EXPECT_EQ(ReadFileBytes("DIR.VAL/INSIDE"), "kept");
  EXPECT_EQ(OtherEntries({"PANEL.WGT", "DIR.VAL"}), std::vector<std::string>{});
}

TEST_F(ValuesFileTest, SaveKeepsPermissionBitsOrFollowsTheUmask) {
  CreateTreeValues(Loaded.TreeRoot);
  WriteFileBytes("OLD.VAL", ValuesFileBytes("old", {1, 2, 3, 4, 5, 6}));
  // 0604 is not what a new file would get under the common umask 022 (0644), so finding it
  // afterwards means that it was carried over.
  chmod("OLD.VAL", 0604);
  workspace.ValuesFileName = "OLD.VAL";
  Save();
  EXPECT_EQ(std::filesystem::status("OLD.VAL").permissions(),
            std::filesystem::perms(0604));

  // Read and write for all, 0666, without the bits of 027 leaves 0640 for a file that did not
  // exist.
  const mode_t previous = umask(027);
  workspace.ValuesFileName = "NEW.VAL";
  Save();
  // The umask belongs to the whole process, so it is put back before the check. A failed ASSERT in
  // Save does not skip this line.
  umask(previous);
  EXPECT_EQ(std::filesystem::status("NEW.VAL").permissions(), std::filesystem::perms(0640));
}

TEST_F(ValuesFileTest, MillionLeavesAndHundredThousandLevels) {
  struct Case {
    std::string Weights;
    std::size_t Leaves;
  };
  // The wide tree tries the number of leaves. The deep one has a single leaf under 100000 levels,
  // where a walk that called itself for each level could run out of stack.
  const Case cases[] = {
      {WideWeightsFileBytes(1000000, {"A", "B"}), 1000000},
      {DeepWeightsFileBytes(100000, {"A", "B"}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Leaves);
    ResetSharedState();
    WriteFileBytes("BIG.WGT", c.Weights);
    workspace.WeightsFileName = "BIG.WGT";
    workspace.ValuesFileName = "BIG.VAL";
    LoadWeightsFile(workspace);
    CreateTreeValues(Loaded.TreeRoot);
    std::vector<std::int16_t> values(2 * c.Leaves);
    // Values run from 0 to 100 and start over, so a row written or read out of place does not
    // match its neighbours.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i % 101);
    SetLeafValues(values);
    Save();
    // Two options take 4 bytes per leaf: 47 + 17 + 4000000 = 4000064 for the wide tree, and 68 for
    // the deep one.
    EXPECT_EQ(ReadFileBytes("BIG.VAL").size(), 47 + DefaultOwnerText.size() + 4 * c.Leaves);
    // Sets the arrays to 0, or the comparison would pass on values left from before the save.
    CreateTreeValues(Loaded.TreeRoot);
    LoadValuesFile(workspace);
    const std::vector<int> loaded = LeafValues();
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), values.begin(), values.end()));
  }
}

// What stands under a values file's name, measured against the panel's
// tree (2 options, 3 leaves: a file with owner "Panel" needs 64 bytes).
TEST_F(ValuesFileTest, CheckTellsWhatStandsUnderTheName) {
  const std::string whole = ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0});
  WriteFileBytes("WHOLE.VAL", whole);
  WriteFileBytes("SHORT.VAL", whole.substr(0, whole.size() - 2));
  WriteFileBytes("LONG.VAL", whole + "xx");
  // 52 bytes are the whole header without values, 51 lack the last owner character. Both have the
  // 47 bytes that the check reads, so they count as OtherTree; the 46 of TINY.VAL do not suffice.
  WriteFileBytes("HEADER.VAL", whole.substr(0, 52));
  WriteFileBytes("NO_OWNER.VAL", whole.substr(0, 51));
  WriteFileBytes("TINY.VAL", whole.substr(0, 46));
  // The first byte becomes 42 instead of the banner's length 43. The size of 64 would still fit,
  // so the header must be what refuses it.
  WriteFileBytes("NO_BANNER.VAL", "\x2A" + whole.substr(1));
  // The second length byte does not count: the values follow the first's
  // count of characters.
  std::string differ = whole;
  differ[46] = 2;
  WriteFileBytes("DIFFER.VAL", differ);
  WriteFileBytes("PASSWD.VAL", "root:x:0:0:root:/root:/bin/bash\nbin:x:1:1:bin:/bin:/usr/sbin/nologin\n");
  mkfifo("FIFO.VAL", 0644);
  std::filesystem::create_directory("DIR.VAL");
  // Links are followed: one that leads nowhere counts as Missing, one to a device as NotRegular,
  // and one to a whole file as that file.
  std::filesystem::create_symlink("NOWHERE.VAL", "DANGLING.VAL");
  std::filesystem::create_symlink("/dev/null", "DEVICE.VAL");
  std::filesystem::create_symlink("WHOLE.VAL", "LINK.VAL");
  // Needed stays 0 where no values-file header was recognized, and Size stays 0 where the check
  // ended before measuring a regular file.
  const struct {
    const char* Name;
    ValuesFileFit Fit;
    std::uint64_t Size, Needed;
    const char* Kind;
  } cases[] = {
      {"WHOLE.VAL", ValuesFileFit::Fits, 64, 64, ""},
      {"LINK.VAL", ValuesFileFit::Fits, 64, 64, ""},
      {"SHORT.VAL", ValuesFileFit::OtherTree, 62, 64, ""},
      {"LONG.VAL", ValuesFileFit::OtherTree, 66, 64, ""},
      {"HEADER.VAL", ValuesFileFit::OtherTree, 52, 64, ""},
      {"NO_OWNER.VAL", ValuesFileFit::OtherTree, 51, 64, ""},
      {"DIFFER.VAL", ValuesFileFit::Fits, 64, 64, ""},
      {"TINY.VAL", ValuesFileFit::NotValuesFile, 46, 0, ""},
      {"NO_BANNER.VAL", ValuesFileFit::NotValuesFile, 64, 0, ""},
      {"PASSWD.VAL", ValuesFileFit::NotValuesFile, 69, 0, ""},
      {"NONE.VAL", ValuesFileFit::Missing, 0, 0, ""},
      {"DANGLING.VAL", ValuesFileFit::Missing, 0, 0, ""},
      {"FIFO.VAL", ValuesFileFit::NotRegular, 0, 0, "it is a FIFO"},
      {"DIR.VAL", ValuesFileFit::NotRegular, 0, 0, "it is a directory"},
      {"DEVICE.VAL", ValuesFileFit::NotRegular, 0, 0, "it is a character device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ValuesFileCheck check = CheckValuesFile(c.Name);
    EXPECT_EQ(check.Fit, c.Fit);
    EXPECT_EQ(check.Size, c.Size);
    EXPECT_EQ(check.Needed, c.Needed);
    EXPECT_EQ(check.Kind, c.Kind);
  }
}

// The writer a signal handler uses gives the bytes of a save, over many
// rounds of its buffer.
TEST_F(ValuesFileTest, DirectWriterGivesTheBytesOfASave) {
  ResetSharedState();
  WriteFileBytes("WIDE.WGT", WideWeightsFileBytes(5000, {"A", "B"}));
  workspace.WeightsFileName = "WIDE.WGT";
  LoadWeightsFile(workspace);
  CreateTreeValues(Loaded.TreeRoot);
  std::vector<std::int16_t> values(10000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i * 7 % 101);
  SetLeafValues(values);
  OwnerText = std::string(300, 'o');  // cut to 255 as a save cuts it
  Save();
  std::FILE* direct = std::tmpfile();
  // 47 + 255 + 5000 x 4 = 20302 bytes go through a buffer of 4096: four full rounds, then 3918
  // bytes that reach the file by the last flush alone.
  ASSERT_EQ(WriteValuesFileTo(fileno(direct)), 0);
  // The descriptor shares its position with the stream, which stands at the end after the writing.
  std::rewind(direct);
  std::string written;
  for (int c; (c = std::fgetc(direct)) != EOF;) written += static_cast<char>(c);
  std::fclose(direct);
  EXPECT_EQ(written, ReadFileBytes("PANEL.VAL"));
  EXPECT_EQ(written.size(), ValuesFileSizeFor(255));

  // On Linux this device refuses each write with ENOSPC, so the error must come back from the
  // flush. Nothing went through the stream itself, and fclose has nothing left to write.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(WriteValuesFileTo(fileno(full)), ENOSPC);
  std::fclose(full);
}

}  // namespace
