// VORNCALC itself in a real terminal: what the user sees at the start, and
// the terminal it leaves behind.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Calculator = std::string(VORN_PROGRAMS_DIR) + "/vorncalc";
const std::string StatusLine = std::string(17, ' ') + "Wecome Aboard!  Press any key to continue...";

// Runs the calculator under a shell that reports its exit status and then
// reads a line, to show that the terminal works normally again.
std::string CalculatorRun() {
  return "echo before the run; sh -c 'echo $$ > vorncalc.pid; exec \"$0\"' " + ShellQuoted(Calculator) +
         "; echo \"vorncalc status $?\"; read line; echo \"typed [$line]\"";
}

class VorncalcSmokeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(std::ifstream(Calculator).good()) << Calculator << " is not built";
    WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  }

  void StartUnder(const std::string& type) {
    ASSERT_TRUE(session.Start(type, directory.Path(), CalculatorRun()));
    ASSERT_TRUE(session.WaitForText("Wecome Aboard!")) << Screen();
  }

  // The shell reads a typed line again, echoing it.
  void ExpectUsableTerminal() {
    EXPECT_EQ(session.Value("#{cursor_flag}"), "1");
    session.Type("hello");
    session.SendKeys({"Enter"});
    EXPECT_TRUE(session.WaitForText("typed [hello]")) << Screen();
    const std::vector<std::string> rows = session.Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "hello"), rows.end()) << Screen();
  }

  // The row (from 1) that reads `text`; 0 when none does.
  int RowOf(const std::string& text) const {
    const std::vector<std::string> rows = session.Rows();
    return static_cast<int>(std::find(rows.begin(), rows.end(), text) - rows.begin()) + 1;
  }

  std::string Screen() const {
    std::string text = "\nthe pane:\n";
    for (const std::string& row : session.Rows()) text += "|" + row + "\n";
    return text;
  }

  ScratchDirectory directory;
  TmuxSession session;
};

class VorncalcUnderTerm : public VorncalcSmokeTest, public testing::WithParamInterface<const char*> {};

TEST_P(VorncalcUnderTerm, TitleScreenThenAltQLeavesTheLastScreenAndAUsableTerminal) {
  StartUnder(GetParam());
  EXPECT_EQ(session.Row(25), StatusLine) << Screen();
  EXPECT_EQ(session.Value("#{cursor_flag}"), "0") << "the cursor hides while a key is awaited";
  EXPECT_EQ(session.Value("#{alternate_on}"), "0");
  EXPECT_FALSE(session.WaitForText("before the run", 0)) << "the screen is cleared at the start";

  session.SendKeys({"M-q"});
  ASSERT_TRUE(session.WaitForText("vorncalc status 0")) << Screen();
  // Alt-Q at the title screen ends the run; the title screen is cleared on
  // the way out, and that empty screen stays, the shell's lines below it.
  const int statusRow = RowOf("vorncalc status 0");
  for (int row = 1; row < statusRow; ++row) EXPECT_EQ(session.Row(row), "") << "row " << row << Screen();
  ExpectUsableTerminal();
}

INSTANTIATE_TEST_SUITE_P(Terminals, VorncalcUnderTerm,
                         testing::Values("xterm-256color", "tmux-256color", "screen"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(VorncalcSmokeTest, SmallTerminalShowsANoticeUntilEnlarged) {
  StartUnder("xterm-256color");
  session.Resize(60, 20);
  EXPECT_TRUE(session.WaitForText("Please enlarge the terminal to 80x25 (now 60x20)")) << Screen();
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitForText("Wecome Aboard!")) << Screen();
  EXPECT_EQ(session.Row(25), StatusLine) << Screen();
  session.SendKeys({"M-q"});
  EXPECT_TRUE(session.WaitForText("vorncalc status 0")) << Screen();
}

class VorncalcSignalTest : public VorncalcSmokeTest, public testing::WithParamInterface<int> {};

TEST_P(VorncalcSignalTest, EndsWithStatus128PlusTheSignalAndTheTerminalRestored) {
  StartUnder("xterm-256color");
  int pid = 0;
  std::ifstream("vorncalc.pid") >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, GetParam()), 0);
  EXPECT_TRUE(session.WaitForText("vorncalc status " + std::to_string(128 + GetParam()))) << Screen();
  const int statusRow = RowOf("vorncalc status " + std::to_string(128 + GetParam()));
  EXPECT_EQ(session.Row(statusRow - 1), StatusLine) << "the last screen stays" << Screen();
  ExpectUsableTerminal();
}

INSTANTIATE_TEST_SUITE_P(EndSignals, VorncalcSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
