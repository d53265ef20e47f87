/*
 * Runs a program inside a tmux session for the end-to-end tests and checks how it ends. The shell
 * line built here leaves the program's id and the terminal's modes before and after the run in
 * files, which the other functions read. The check that the terminal was given back belongs after
 * the program's end, when the modes are saved and the shell waits for a typed line.
 */
#include "e2e/program_run.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "testing/weights_writer.h"

std::string ProgramRun(const std::string& program, const std::string& name) {
  // The inner shell writes its own id and then becomes the program through exec, so the id is the
  // program's. The exit status is saved at once, because the next stty would overwrite it.
  return KeptOpen("stty -g > stty.before; echo before the run; sh -c 'echo $$ > " + name +
                  ".pid; exec \"$0\"' " + ShellQuoted(program) + "; status=$?; stty -g > stty.after; echo \"" +
                  name + " status $status\"; read line; echo \"typed [$line]\"");
}

int ProgramId(const std::string& name) {
  int id = 0;
  // The id stays 0 when the file is not there yet.
  std::ifstream(name + ".pid") >> id;
  return id;
}

void ExpectTerminalGivenBack(const TmuxSession& session) {
  const std::string before = ReadFileBytes("stty.before");
  EXPECT_FALSE(before.empty()) << "stty -g gave nothing before the run";
  EXPECT_EQ(ReadFileBytes("stty.after"), before) << "the terminal's modes after the run";
  EXPECT_EQ(session.Value("#{cursor_flag}"), "1") << "the cursor shows";
  session.Type("hello");
  session.SendKeys({"Enter"});
  EXPECT_TRUE(session.WaitForText("typed [hello]")) << session.PaneText();
  const std::vector<std::string> rows = session.Rows();
  // A row of exactly hello is the terminal's echo; the typed [hello] line shows only that the
  // shell received it.
  EXPECT_NE(std::find(rows.begin(), rows.end(), "hello"), rows.end()) << "the typed line is echoed"
                                                                       << session.PaneText();
}

void ProgramSessionTest::SetUp() {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_TRUE(std::ifstream(program_).good()) << program_ << " is not built";
}

void ProgramSessionTest::StartUnder(const std::string& type) {
  ASSERT_TRUE(session.Start(type, directory.Path(), ProgramRun(program_, name_)));
  ASSERT_TRUE(session.WaitForText("Wecome Aboard!")) << session.PaneText();
}

std::string ProgramSessionTest::StatusText(int status) const {
  return name_ + " status " + std::to_string(status);
}

void ProgramSessionTest::ExpectEndWithStatus(int status) {
  EXPECT_TRUE(session.WaitForText(StatusText(status))) << session.PaneText();
}

std::string ProgramSessionTest::LastProgramRow(int status) const {
  // The shell prints its status line right below what the program left, so the row above it is the
  // program's last.
  return session.Row(session.RowOf(StatusText(status)) - 1);
}
