// Test support: a program running in a real terminal emulator. tmux runs it
// in a detached session on a private server (tmux -L), so tests neither see
// nor disturb any other tmux; the server ends with the object.
#pragma once

#include <string>
#include <vector>

// True when the tmux program can be run.
bool TmuxAvailable();

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs the shell command `command` in `directory`, in a pane of the given
  // size whose TERM is `type`. The pane stays after the command has ended.
  bool Start(const std::string& type, const std::string& directory, const std::string& command,
             int columns = 80, int rows = 25);

  // Keys by tmux's names ("M-q" is Alt-Q, which tmux sends as ESC q; "Home",
  // "BTab", "C-Left"), each sent the way the terminal sends it.
  void SendKeys(const std::vector<std::string>& keys) const;
  // Text typed as it stands.
  void Type(const std::string& text) const;

  // The pane's rows, top to bottom, without trailing blanks.
  std::vector<std::string> Rows() const;
  std::string Row(int row) const;  // row 1 is the top one
  // The lines scrolled off the top of the pane, then its rows.
  std::vector<std::string> RowsWithHistory() const;

  // Waits until the pane shows `text` somewhere; false after the timeout.
  bool WaitForText(const std::string& text, int milliseconds = 10000) const;
  // Waits until the pane's rows are exactly `rows`; false after the timeout.
  bool WaitForRows(const std::vector<std::string>& rows, int milliseconds = 10000) const;

  // The row (from 1) that reads exactly `text`; 0 when none does.
  int RowOf(const std::string& text) const;

  // The pane's rows framed for a failure message.
  std::string PaneText() const;

  // A tmux format of the pane ("#{cursor_flag}" ...).
  std::string Value(const std::string& format) const;

  // Waits for the command to end; false after the timeout. Its exit status
  // is not offered: tmux now and then marks a pane dead without ever
  // recording the status, so a command that matters writes its own.
  bool WaitForEnd(int milliseconds = 10000) const;

  void Resize(int columns, int rows) const;

 private:
  std::string Run(const std::vector<std::string>& arguments, int* status = nullptr) const;

  std::string socket_;
  bool started_ = false;
};

// A text quoted for the shell.
std::string ShellQuoted(const std::string& text);

// The shell `command` followed by a long sleep, which keeps the pane open
// until the session ends: tmux can lose the last lines a pane writes just
// before its process ends.
std::string KeptOpen(const std::string& command);
