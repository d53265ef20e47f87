// A migration killed, or failed, at the system calls of `vornwgt migrate`
// of three files, and a build killed at its second rename. After each fault, every file is whole (its old
// bytes or its new ones), the next start leaves no value off its path (the
// tree and every values file old, or all new), nothing left over changes a
// second start, and the run's answer was true: 0 only when the new state
// stood on disk as it ended.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_replace.h"
#include "platform/migration_record.h"
#include "testing/fault_injection.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"
#include "weights/vornwgt_run_test.h"

namespace {

namespace fs = std::filesystem;

// Cost renamed with `was`, Price in capitals, Upkeep replaced by Legroom,
// the options in another order with a new one: every file moves.
const std::string Before =
    "options: [A, B]\nfeatures:\n  - name: Cost\n    weight: 60\n    features:\n"
    "      - {name: Price, weight: 70}\n      - {name: Upkeep, weight: 30}\n  - {name: Quality, weight: 40}\n";
const std::string After =
    "options: [B, A, C]\nfeatures:\n  - name: Costs\n    was: Cost\n    weight: 60\n    features:\n"
    "      - {name: PRICE, weight: 70}\n      - {name: Legroom, weight: 30}\n  - {name: Quality, weight: 40}\n";
const std::vector<std::string> ValuesFiles = {"ANNA.VAL", "BERT.VAL", "CARL.VAL"};

// The bytes of the tree and of each values file before the move and after.
struct Side {
  std::string Tree;
  std::vector<std::string> Values;
};

struct Sides {
  Side Old, New;
};

void WriteOldState(const Side& old) {
  for (const std::string& name : ValuesFiles) WriteFileBytes(name, old.Values[&name - ValuesFiles.data()]);
  WriteFileBytes("DECISION.WGT", old.Tree);
  WriteFileBytes("decision.yaml", After);
}

// The old state, and the new one as a build without faults leaves it.
Sides BuildBothSides() {
  ScratchDirectory scratch;
  Sides sides;
  WriteFileBytes("decision.yaml", Before);
  EXPECT_EQ(Vornwgt({"build", "decision.yaml"}).Status, 0);
  sides.Old.Tree = ReadFileBytes("DECISION.WGT");
  for (std::size_t i = 0; i < ValuesFiles.size(); ++i) {
    const std::int16_t base = static_cast<std::int16_t>(10 * (i + 1));
    sides.Old.Values.push_back(ValuesFileBytes(ValuesFiles[i], {base, 2, 3, 4, 5, static_cast<std::int16_t>(base + 1)}));
  }
  WriteOldState(sides.Old);
  const Outcome run = Vornwgt({"build", "decision.yaml", "--force"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  sides.New.Tree = ReadFileBytes("DECISION.WGT");
  for (const std::string& name : ValuesFiles) sides.New.Values.push_back(ReadFileBytes(name));
  return sides;
}

std::vector<std::string> EntriesHere() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Which side the file at `name` holds: 0 old, 1 new, -1 neither.
int SideOf(const std::string& name, const std::string& old, const std::string& now) {
  const std::string bytes = ReadFileBytes(name);
  return bytes == old ? 0 : bytes == now ? 1 : -1;
}

// Every file whole; answers the side all of them are on, or -1 when they
// are on different sides (or one is on neither).
int StateSide(const Sides& sides, bool withTree) {
  int side = withTree ? SideOf("DECISION.WGT", sides.Old.Tree, sides.New.Tree) : -2;
  for (std::size_t i = 0; i < ValuesFiles.size(); ++i) {
    const int file = SideOf(ValuesFiles[i], sides.Old.Values[i], sides.New.Values[i]);
    EXPECT_NE(file, -1) << ValuesFiles[i] << " is neither its old nor its new self";
    if (side == -2) side = file;
    if (file != side) side = -1;
  }
  return side;
}

bool RecordStandsHere() {
  for (const std::string& name : EntriesHere()) {
    if (name.size() > 10 && name.compare(name.size() - 10, 10, ".migration") == 0) return true;
  }
  return false;
}

// What every fault is checked for; `withTree` when the weights file is one
// of the files that move.
// `vornwgt migrate` moves the files that it can read and leaves a file it
// cannot read as it is, with exit 1: after a failed call (not a kill) that
// it reported, files may then stand on different sides.
void CheckAfterFault(const Sides& sides, bool withTree, const ChildEnd& end) {
  const bool recordLeft = RecordStandsHere();
  const int sideAtEnd = StateSide(sides, withTree);
  const bool filesOnTheirOwn = !withTree && !end.Killed && end.Status == 1;
  if (!recordLeft && !filesOnTheirOwn) {
    EXPECT_NE(sideAtEnd, -1) << "values off their paths with no record to finish the move";
  }
  // A record may outlive a finished move (its removal failed); it then
  // changes no file.
  if (!end.Killed && end.Status == 0) {
    EXPECT_EQ(sideAtEnd, 1) << "exit 0, but the new state is not on disk";
  }
  // The next start of any program.
  EXPECT_TRUE(RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"}).empty());
  const std::vector<RolledForwardMigration> rolled = RollForwardMigrations(".", {"*.VAL", "*.WGT"});
  EXPECT_FALSE(AnyUnfinished(rolled)) << (rolled.empty() ? "" : MigrationNotice(rolled[0]));
  const int side = StateSide(sides, withTree);
  if (!filesOnTheirOwn) {
    EXPECT_NE(side, -1) << "after the next start, values off their paths";
  }
  if (recordLeft && sideAtEnd == -1) {
    EXPECT_EQ(side, 1) << "a move begun is finished";
  }
  // Nothing left over changes a second start.
  EXPECT_TRUE(RollForwardMigrations(".", {"*.VAL", "*.WGT"}).empty());
  EXPECT_FALSE(RecordStandsHere());
}

class MigrationFaultsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Both = new Sides(BuildBothSides()); }
  static void TearDownTestSuite() {
    delete Both;
    Both = nullptr;
  }
  static void Clear() {
    for (const std::string& name : EntriesHere()) fs::remove_all(name);
  }

  static Sides* Both;
  ScratchDirectory directory;
};

Sides* MigrationFaultsTest::Both = nullptr;

// A build killed at its second rename, once the tree's new version stood
// ready: the next start finishes the move, and the same build run again
// finds every value where it belongs.
TEST_F(MigrationFaultsTest, ABuildKilledAtItsSecondRenameIsFinishedByTheNextStart) {
  const Sides& sides = *Both;
  WriteOldState(sides.Old);
  const ChildEnd end = RunInChild([] {
    InjectFaults({.KillAt = 2, .Only = "Rename"});
    return Vornwgt({"build", "decision.yaml", "--force"}).Status;
  });
  ASSERT_TRUE(end.Killed);
  ASSERT_TRUE(RecordStandsHere());
  const Outcome again = Vornwgt({"build", "decision.yaml", "--force"});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(again.Err, "vornwgt: DECISION.WGT: an interrupted migration was finished; the values files follow its "
                       "tree.\n");
  for (const std::string& name : ValuesFiles) {
    EXPECT_NE(again.Out.find("vornwgt: " + name + ": every value stays where it is"), std::string::npos) << again.Out;
  }
  EXPECT_EQ(StateSide(sides, true), 1);
  EXPECT_EQ(ReadFileBytes("DECISION.WGT.1"), sides.Old.Tree);
}

TEST_F(MigrationFaultsTest, AMigrationOfThreeFilesAtEveryCall) {
  const Sides& sides = *Both;
  const std::vector<std::string> command = {"migrate", "OLD.WGT", "decision.yaml", "ANNA.VAL", "BERT.VAL",
                                            "CARL.VAL"};
  const auto setUp = [&] {
    Clear();
    WriteOldState(sides.Old);
    WriteFileBytes("OLD.WGT", sides.Old.Tree);
    WriteFileBytes("DECISION.WGT", sides.New.Tree);
  };
  ForEachFault(setUp, [&] { return Vornwgt(command).Status; }, [&](const InjectedFault&, const ChildEnd& end) {
    CheckAfterFault(sides, false, end);
  });
}

}  // namespace
