// The programs started with standard input or output in a file or a pipe:
// the screen runs refuse in one line without touching the terminal, the
// batch report still works.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

const std::string Programs = std::string(VORN_PROGRAMS_DIR) + "/";

struct Case {
  std::string Command;  // run in the pane, whose terminal is the other stream
  int Status;
  std::string Error;    // all of standard error
  std::string Output;   // the start of out.N, when the output goes there
};

const std::string CalcRefusal =
    "vorncalc: the screen needs a terminal on standard input and output; "
    "use vorncalc --report for a pipe or a file\n";
const std::string EditorRefusal = "vornval: the editor needs a terminal on standard input and output\n";

const Case Cases[] = {
    {"vorncalc > out.N", 1, CalcRefusal, ""},
    {"vorncalc < /dev/null", 1, CalcRefusal, ""},
    {"vorncalc < /dev/null > out.N", 1, CalcRefusal, ""},
    {"vornval > out.N", 1, EditorRefusal, ""},
    {"vornval < /dev/null", 1, EditorRefusal, ""},
    {"vornval JURY2.VAL > out.N", 1, EditorRefusal, ""},
    {"vornval --export < /dev/null > out.N", 0, "", "feature,A,B,# notes,# text: A,# text: B\nCost > Price,80,60,,,\n"},
    {"vorncalc --report < /dev/null > out.N", 0, "", "    A........................70.40\n"},
};

// The shell line of case N: the program, its status noted in status.N.
std::string CaseLine(const Case& c, int n) {
  std::string command = c.Command;
  const std::string number = std::to_string(n);
  for (std::size_t at; (at = command.find(".N")) != std::string::npos;) command.replace(at, 2, "." + number);
  return ShellQuoted(Programs) + command + " 2> err." + number + "; echo $? > status." + number + "; ";
}

TEST(WithoutTerminalTest, ScreenRunsRefuseInOneLineAndBatchRunsWork) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ScratchDirectory directory;
  WriteFileBytes("PANEL.WGT", WeightsFileBytes(PanelFixture()));
  WriteFileBytes("JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  WriteFileBytes("JURY2.VAL", ValuesFileBytes("Panel", {60, 50, 60, 50, 90, 50}));
  std::string script = "stty -g > stty.before; ";
  for (std::size_t i = 0; i < std::size(Cases); ++i) script += CaseLine(Cases[i], static_cast<int>(i));
  script += "stty -g > stty.after";

  TmuxSession session;
  ASSERT_TRUE(session.Start("xterm-256color", directory.Path(), script));
  ASSERT_TRUE(session.WaitForEnd()) << "every case ended" << session.PaneText();
  for (std::size_t i = 0; i < std::size(Cases); ++i) {
    const Case& c = Cases[i];
    const std::string n = std::to_string(i);
    SCOPED_TRACE(c.Command);
    EXPECT_EQ(ReadFileBytes("status." + n), std::to_string(c.Status) + "\n");
    EXPECT_EQ(ReadFileBytes("err." + n), c.Error);
    if (c.Command.find("> out") == std::string::npos) continue;
    const std::string output = ReadFileBytes("out." + n);
    if (c.Output.empty()) {
      EXPECT_EQ(output, "") << "nothing goes to the file";
    } else {
      EXPECT_EQ(output.substr(0, c.Output.size()), c.Output);
    }
  }
  EXPECT_EQ(ReadFileBytes("stty.after"), ReadFileBytes("stty.before")) << "the terminal's modes";
}

}  // namespace
