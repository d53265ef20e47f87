// Test support: one of our programs run in a tmux pane under a shell that
// notes the terminal's modes (stty -g) before and after the run, the
// program's process id and its exit status, and then reads a line, so a test
// can show that the terminal works normally again. The pane then stays open
// until the session ends.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"

// The shell command for the pane. `name` labels the files and lines it
// writes: NAME.pid, the line "NAME status N" once the program has ended,
// and "typed [LINE]" for the line read afterwards. The modes go to
// stty.before and stty.after in the pane's directory.
std::string ProgramRun(const std::string& program, const std::string& name);

// The process id the run noted in NAME.pid (in the current directory); 0
// when there is none.
int ProgramId(const std::string& name);

// Test expectations, once the run has ended: the terminal is in the modes
// it had before the run, the cursor shows, and a typed line is echoed and
// read as usual.
void ExpectTerminalGivenBack(const TmuxSession& session);

// A test of one program in a tmux pane, in a scratch directory of its own.
// Skipped where tmux is missing.
class ProgramSessionTest : public testing::Test {
 protected:
  ProgramSessionTest(std::string program, std::string name)
      : program_(std::move(program)), name_(std::move(name)) {}

  void SetUp() override;

  // Starts the program under TERM `type` and waits for its title screen.
  void StartUnder(const std::string& type);

  // Waits for the end of the run; its exit status from the shell's line.
  void ExpectEndWithStatus(int status);

  // The row above the shell's status line: the last row the program drew.
  std::string LastProgramRow(int status) const;

  ScratchDirectory directory;
  TmuxSession session;

 private:
  std::string StatusText(int status) const;

  std::string program_;
  std::string name_;
};
