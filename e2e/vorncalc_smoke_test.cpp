// VORNCALC itself in a real terminal: what the user sees from the title
// screen to the report or a missing file, and the terminal it leaves behind
// however the run ends.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/program_run.h"
#include "e2e/tmux_session.h"
#include "testing/term_names.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Calculator = std::string(VORN_PROGRAMS_DIR) + "/vorncalc";
const std::string StatusLine = std::string(17, ' ') + "Wecome Aboard!  Press any key to continue...";
const std::string ReportHint = std::string(26, ' ') + "Press any key to continue...";

class VorncalcSmokeTest : public ProgramSessionTest {
 protected:
  VorncalcSmokeTest() : ProgramSessionTest(Calculator, "vorncalc") {}

  // Each list holds a feature's values for A, then B, so A has 80, 40, 70 in the first file and
  // 60, 60, 90 in the second. The report averages the files: A's means are 70, 50, 80 and B's 55,
  // 70, 25. Shares of 0.42, 0.18 and 0.40 for the three features give the 70.40 and 45.70 expected
  // below.
  void WritePanel() {
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    // Price, Upkeep, Quality; options A and B.
    WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
    WriteFileBytes("JURY2.VAL", ValuesFileBytes("Panel", {60, 50, 60, 50, 90, 50}));
  }
};

class VorncalcUnderTerm : public VorncalcSmokeTest, public testing::WithParamInterface<const char*> {};

TEST_P(VorncalcUnderTerm, TitleScreenThenAltQLeavesTheLastScreenAndAUsableTerminal) {
  WritePanel();
  StartUnder(GetParam());
  EXPECT_EQ(session.Row(25), StatusLine) << session.PaneText();
  EXPECT_EQ(session.Value("#{cursor_flag}"), "0") << "the cursor hides while a key is awaited";
  // The last screen can outlive the program because it is drawn on the normal screen; the
  // alternate one would vanish on leaving.
  EXPECT_EQ(session.Value("#{alternate_on}"), "0");
  EXPECT_FALSE(session.WaitForText("before the run", 0)) << "the screen is cleared at the start";

  session.SendKeys({"M-q"});
  ExpectEndWithStatus(0);
  // Alt-Q at the title screen ends the run; the title screen is cleared on
  // the way out, and that empty screen stays, the shell's lines below it.
  const int statusRow = session.RowOf("vorncalc status 0");
  for (int row = 1; row < statusRow; ++row) EXPECT_EQ(session.Row(row), "") << "row " << row << session.PaneText();
  ExpectTerminalGivenBack(session);
}

TEST_P(VorncalcUnderTerm, WorkedExampleShowsTheRankingAndLeavesItVisible) {
  WritePanel();
  StartUnder(GetParam());
  session.SendKeys({"Space"});
  ASSERT_TRUE(session.WaitForText("Press any key to continue...")) << session.PaneText();
  // The hint's words also end the title's status line, so the wait above can be met before the
  // report is drawn; A's row is what tells the two screens apart.
  ASSERT_TRUE(session.WaitForText("    A")) << session.PaneText();
  std::vector<std::string> report(25);
  report[0] = "    A........................70.40";
  report[2] = "    B........................45.70";
  report[24] = ReportHint;
  EXPECT_EQ(session.Rows(), report) << session.PaneText();

  session.SendKeys({"M-q"});
  ExpectEndWithStatus(0);
  // Nothing scrolls: the shell goes on at the row after the list, the winner
  // on row 1 above it, the pause's hint on row 25 until the shell reaches it.
  std::vector<std::string> after = report;
  // This is row 5: B's line is on row 3, and an empty row follows each entry.
  after[4] = "vorncalc status 0";
  EXPECT_EQ(session.Rows(), after) << session.PaneText();
  ExpectTerminalGivenBack(session);
}

// Names of 70, 76 and 85 characters: each line is written whole, its score
// on the row below where the line is longer than 80 columns.
TEST_P(VorncalcUnderTerm, LongNamesKeepTheirScoresAndStayAfterTheEnd) {
  std::string letters;
  while (letters.size() < 85) letters += "Abcdefghij";
  WeightsFixture weights;
  // A line is 4 blanks, the name, a full stop and a score of 5 characters. Of 85 letters, 76 fill
  // the row and 9 wrap with the score; 76 letters end exactly at column 80, so the score stands
  // alone below; with 70 the line is 4 + 70 + 6 = 80 and stays on one row. Filling the last column
  // must not add an empty row.
  weights.Options = {letters.substr(0, 85), letters.substr(0, 76), letters.substr(0, 70)};
  // One feature with the whole weight makes each score equal the value given.
  weights.Features.push_back({"Only", "", 100, {}, {}});
  WriteFileBytes("LONG.WGT", WeightsFileBytes(weights));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("", {90, 80, 70}));
  StartUnder(GetParam());
  session.SendKeys({"Space"});
  std::vector<std::string> report(25);
  report[0] = "    " + letters.substr(0, 76);
  report[1] = letters.substr(76, 9) + ".90.00";
  report[3] = "    " + letters.substr(0, 76);
  report[4] = ".80.00";
  report[6] = "    " + letters.substr(0, 70) + ".70.00";
  report[24] = ReportHint;
  EXPECT_TRUE(session.WaitForRows(report)) << session.PaneText();
  session.SendKeys({"Enter"});
  ExpectEndWithStatus(0);
  report[8] = "vorncalc status 0";
  EXPECT_EQ(session.Rows(), report) << session.PaneText();
}

TEST_P(VorncalcUnderTerm, MissingFilesShowTheirMessageThenEndInOrder) {
  struct Case {
    bool WithWeights;
    std::string Message;
  };
  const Case cases[] = {
      {false, std::string(15, ' ') + "No .WGT file found.  Press any key to continue..."},
      {true, std::string(14, ' ') + "No .VAL files found.  Press any key to continue..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    // Each case needs a directory without the other's files and a terminal of its own, since the
    // run is over once its message is answered.
    ScratchDirectory here;
    if (c.WithWeights) WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
    TmuxSession run;
    ASSERT_TRUE(run.Start(GetParam(), here.Path(), ProgramRun(Calculator, "vorncalc")));
    ASSERT_TRUE(run.WaitForText("Wecome Aboard!")) << run.PaneText();
    run.SendKeys({"Enter"});
    // The search has to include "found.", as the title asks for a key in the same words.
    ASSERT_TRUE(run.WaitForText("found.  Press any key")) << run.PaneText();
    std::vector<std::string> screen(25);
    screen[24] = c.Message;
    EXPECT_EQ(run.Rows(), screen) << run.PaneText();
    run.SendKeys({"x"});
    ASSERT_TRUE(run.WaitForText("vorncalc status 0")) << run.PaneText();
    // The message is looked up from the status line, not at row 25, since the shell's output can
    // move it up.
    EXPECT_EQ(run.Row(run.RowOf("vorncalc status 0") - 1), c.Message) << "the message stays" << run.PaneText();
  }
}

TEST_P(VorncalcUnderTerm, ResizedBelowTheScreenShowsANoticeThenTheSameScreenAgain) {
  WritePanel();
  StartUnder(GetParam());
  session.SendKeys({"Space"});
  // B's row is the last of the list, so the snapshot below holds the whole ranking.
  ASSERT_TRUE(session.WaitForText("    B........................45.70")) << session.PaneText();
  const std::vector<std::string> report = session.Rows();

  session.Resize(70, 20);
  EXPECT_TRUE(session.WaitForText("Please enlarge the terminal to 80x25 (now 70x20)")) << session.PaneText();
  EXPECT_EQ(session.Value("#{cursor_flag}"), "0");
  // If this key were kept, it would answer the report's pause and end the run before the Enter
  // below.
  session.SendKeys({"x"});  // dropped while the notice shows
  session.Resize(80, 25);
  EXPECT_TRUE(session.WaitForRows(report)) << session.PaneText();

  session.SendKeys({"Enter"});
  ExpectEndWithStatus(0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, VorncalcUnderTerm,
                         testing::Values("xterm-256color", "tmux-256color", "screen"), TermName);

TEST_F(VorncalcSmokeTest, DamagedWeightsFileEndsWithTheReportAndTheTerminalGivenBack) {
  const std::string panel = WeightsFileBytes(PanelFixture());
  WriteFileBytes("PANEL.WGT", panel.substr(0, panel.size() - 1));
  StartUnder("xterm-256color");
  session.SendKeys({"Enter"});
  ExpectEndWithStatus(100);
  EXPECT_EQ(LastProgramRow(100), "Runtime error 100 at ReadNode in PANEL.WGT.") << session.PaneText();
  ExpectTerminalGivenBack(session);
}

class VorncalcSignalTest : public VorncalcSmokeTest, public testing::WithParamInterface<int> {};

TEST_P(VorncalcSignalTest, EndsWithStatus128PlusTheSignalAndTheTerminalRestored) {
  WritePanel();
  StartUnder("xterm-256color");
  const int id = ProgramId("vorncalc");
  // An id of 0 or below would make kill signal a whole process group or more, so it must not get
  // that far.
  ASSERT_GT(id, 0);
  ASSERT_EQ(kill(id, GetParam()), 0);
  // This is the shell's convention for a program ended by a signal: SIGINT is 2 and gives 130,
  // SIGTERM is 15 and gives 143.
  ExpectEndWithStatus(128 + GetParam());
  EXPECT_EQ(LastProgramRow(128 + GetParam()), StatusLine) << "the last screen stays" << session.PaneText();
  ExpectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(EndSignals, VorncalcSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

}  // namespace
