// The editor and a migrating build side by side, in a real terminal: while
// vornval holds ANNA.VAL, `vornwgt build --force` moves that file to a
// changed tree. The editor's save must then not write the old tree's layout
// under the new weights file; the values come back through the recovery
// file, which the next start offers once `vornwgt migrate` carried it over.
// And values rescued when the terminal goes away (SIGHUP) are offered at the
// next start and listed by `vorncalc --check`.
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_run.h"
#include "e2e/tmux_session.h"
#include "model/values_file.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string Editor = std::string(VORN_PROGRAMS_DIR) + "/vornval";

// Leaves Price, Upkeep and Quality for options A and B; then the same
// leaves in another order and the options swapped, so that read by
// position every value lands on another leaf or option.
const std::string Before =
    "options: [A, B]\nfeatures:\n  - name: Cost\n    weight: 60\n    features:\n"
    "      - {name: Price, weight: 70}\n      - {name: Upkeep, weight: 30}\n  - {name: Quality, weight: 40}\n";
const std::string After =
    "options: [B, A]\nfeatures:\n  - {name: Quality, weight: 40}\n  - name: Cost\n    weight: 60\n    features:\n"
    "      - {name: Upkeep, weight: 30}\n      - {name: Price, weight: 70}\n";
// Values in Before's order (Price, Upkeep, Quality; A then B), in After's.
std::vector<std::int16_t> InAfterOrder(const std::vector<std::int16_t>& v) { return {v[5], v[4], v[3], v[2], v[1], v[0]}; }

std::string Saved(const std::string& owner, const std::vector<std::int16_t>& values) {
  return ValuesFileBytes(owner, values).replace(1, ValuesFileBanner.size(), ValuesFileBanner);
}

struct ShellRun {
  int Status = -1;
  std::string Output;
};

ShellRun Shell(const std::string& command) {
  const int status = std::system((command + " > run.txt 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes("run.txt")};
}

std::string Program(const char* name) { return ShellQuoted(std::string(VORN_PROGRAMS_DIR) + "/" + name); }

class EditorBesideMigrationTest : public ProgramSessionTest {
 protected:
  EditorBesideMigrationTest() : ProgramSessionTest(Editor, "vornval") {}

  void SetUp() override {
    ProgramSessionTest::SetUp();
    if (IsSkipped()) return;
    WriteFileBytes("decision.yaml", Before);
    ASSERT_EQ(Shell(Program("vornwgt") + " build decision.yaml").Status, 0);
    OldTree = ReadFileBytes("DECISION.WGT");
    WriteFileBytes("ANNA.VAL", ValuesFileBytes("Anna", Anna));
  }

  // Title, key help, then the outline; Price's value A typed as 55.
  static void EditPrice(const TmuxSession& pane) {
    ASSERT_TRUE(pane.WaitForText("Wecome Aboard!")) << pane.PaneText();
    pane.SendKeys({"Space"});
    ASSERT_TRUE(pane.WaitForText("Hot Keys!")) << pane.PaneText();
    pane.SendKeys({"Space"});
    ASSERT_TRUE(pane.WaitForText("Quality")) << pane.PaneText();
    pane.SendKeys({"Tab", "Tab"});
    ASSERT_TRUE(pane.WaitForText("Price...................____")) << pane.PaneText();
    pane.Type("55");
    pane.SendKeys({"Down"});
    ASSERT_TRUE(pane.WaitForText("Price...................  55")) << pane.PaneText();
  }

  std::string OldTree;
  const std::vector<std::int16_t> Anna = {0, 60, 40, 90, 70, 0};  // Price A at 0: its field opens empty
  const std::vector<std::int16_t> Edited = {55, 60, 40, 90, 70, 0};
};

TEST_F(EditorBesideMigrationTest, ASaveAfterABuildMovedTheFileWritesNoOldLayoutAndTheValuesComeBack) {
  StartUnder("xterm-256color");
  EditPrice(session);

  // The build beside the editor moves ANNA.VAL to the changed tree.
  WriteFileBytes("decision.yaml", After);
  const ShellRun build = Shell(Program("vornwgt") + " build decision.yaml --force");
  ASSERT_EQ(build.Status, 0) << build.Output;
  const std::string moved = ValuesFileBytes("Anna", InAfterOrder(Anna));
  ASSERT_EQ(ReadFileBytes("ANNA.VAL"), moved);

  // Alt-S, and Y where an overwrite question would stand: nothing is asked,
  // ANNA.VAL keeps the moved values, and the session ends after a key.
  session.SendKeys({"M-s"});
  ASSERT_TRUE(session.WaitForText("The session ends")) << session.PaneText();
  EXPECT_EQ(session.Row(1), "DECISION.WGT was changed by another program since these values were entered:")
      << session.PaneText();
  session.SendKeys({"y"});
  ExpectEndWithStatus(0);
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), moved);
  EXPECT_EQ(ReadFileBytes("ANNA.VAL.save"), Saved("Anna", Edited));
  EXPECT_EQ(ReadFileBytes("DECISION.WGT.1"), OldTree);
  EXPECT_FALSE(fs::exists("DECISION.WGT.2")) << "the build's copy of the old tree is named, not copied again";
  const ShellRun check = Shell(Program("vorncalc") + " --check");
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_NE(check.Output.find("ANNA.VAL.save: recovery file of ANNA.VAL, written after it; not counted"),
            std::string::npos)
      << check.Output;

  // The command the editor named carries the values over, and the next
  // start offers them.
  const ShellRun migrate = Shell(Program("vornwgt") + " migrate DECISION.WGT.1 DECISION.WGT ANNA.VAL.save");
  ASSERT_EQ(migrate.Status, 0) << migrate.Output;
  TmuxSession again;
  ASSERT_TRUE(again.Start("xterm-256color", directory.Path(), ProgramRun(Editor, "again")));
  ASSERT_TRUE(again.WaitForText("Wecome Aboard!")) << again.PaneText();
  again.SendKeys({"Space", "Space"});
  ASSERT_TRUE(again.WaitForText("Take the values of ANNA.VAL.save (Y/N)")) << again.PaneText();
  again.SendKeys({"y"});
  // The new tree's first option is B: Price shows B's 60, A's 55 is saved below.
  ASSERT_TRUE(again.WaitForText("Price...................  60")) << again.PaneText();
  again.SendKeys({"M-q"});
  ASSERT_TRUE(again.WaitForText("Save ANNA.VAL (Y/N)")) << again.PaneText();
  again.SendKeys({"y"});
  ASSERT_TRUE(again.WaitForText("again status 0")) << again.PaneText();
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), Saved("Anna", InAfterOrder(Edited)));
}

TEST_F(EditorBesideMigrationTest, ValuesRescuedAtAHangupAreOfferedAtTheNextStartAndListedByTheCheck) {
  StartUnder("xterm-256color");
  EditPrice(session);
  ASSERT_EQ(kill(ProgramId("vornval"), SIGHUP), 0);
  ExpectEndWithStatus(128 + SIGHUP);
  ASSERT_EQ(ReadFileBytes("ANNA.VAL.save"), Saved("Anna", Edited));
  const ShellRun check = Shell(Program("vorncalc") + " --check");
  EXPECT_NE(check.Output.find("ANNA.VAL.save: recovery file of ANNA.VAL, written after it; not counted, vornval\n"
                              "    ANNA.VAL offers to take its values"),
            std::string::npos)
      << check.Output;

  TmuxSession again;
  ASSERT_TRUE(again.Start("xterm-256color", directory.Path(), ProgramRun(Editor, "again")));
  ASSERT_TRUE(again.WaitForText("Wecome Aboard!")) << again.PaneText();
  again.SendKeys({"Space", "Space"});
  ASSERT_TRUE(again.WaitForText("Take the values of ANNA.VAL.save (Y/N)")) << again.PaneText();
  EXPECT_EQ(again.Row(1), "ANNA.VAL.save holds values that were not saved: it was written after ANNA.VAL")
      << again.PaneText();
  again.SendKeys({"y"});
  ASSERT_TRUE(again.WaitForText("Price...................  55")) << again.PaneText();
  again.SendKeys({"M-s"});
  ASSERT_TRUE(again.WaitForText("Zero values were found for B")) << again.PaneText();
  EXPECT_EQ(ReadFileBytes("ANNA.VAL"), Saved("Anna", Edited));
  // Saved, the file is newer than its recovery file: nothing is offered again.
  const ShellRun after = Shell(Program("vorncalc") + " --check");
  EXPECT_NE(after.Output.find("ANNA.VAL.save: recovery file of ANNA.VAL, older than it; not counted"),
            std::string::npos)
      << after.Output;
}

}  // namespace
