/*
 * Drives tmux as a child process and reads the pane back as text. The session's commands go
 * through Run, which names the private server and passes the arguments to RunProgram. Start has to
 * succeed before the other calls have a pane to act on, as they address the session it names main.
 * Nothing announces a change in the pane, so the waiting calls capture it again and again through
 * WaitUntil until it matches or the time runs out.
 */
#include "e2e/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

// Runs a program with its arguments (no shell); its standard output, and its
// exit status in `status` (-1 when it could not run).
std::string RunProgram(const std::vector<std::string>& arguments, int* status) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    if (status != nullptr) *status = -1;
    return {};
  }
  // A failed fork gives -1: the parent then reads an end of file at once, skips waitpid and
  // reports -1.
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit leaves alone the stdio buffers and exit handlers copied from the parent. The caller
    // sees status 127 when the program could not be started.
    _exit(127);
  }
  // As long as the parent holds a write end, read never returns 0 and the loop below would hang.
  // The output is drained before waitpid, since a child blocked on a full pipe would never end.
  close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t count; (count = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0) break;
    output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_ends[0]);
  int wait_status = 0;
  const bool waited = child > 0 && waitpid(child, &wait_status, 0) == child;
  if (status != nullptr) *status = waited && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

// The condition is tested before the clock, so a timeout of 0 still looks once.
bool WaitUntil(int milliseconds, auto condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string WithoutTrailingNewline(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

bool TmuxAvailable() {
  int status = -1;
  RunProgram({"tmux", "-V"}, &status);
  return status == 0;
}

// Inside single quotes only the quote itself is special, so it closes the text, adds an escaped
// quote and opens the text again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string KeptOpen(const std::string& command) { return command + "; exec sleep 3600"; }

TmuxSession::TmuxSession() {
  static std::atomic<int> counter{0};
  // The process id keeps test programs running side by side apart, the counter the sessions within
  // one of them.
  socket_ = "vorn-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

TmuxSession::~TmuxSession() {
  if (started_) Run({"kill-server"});
}

std::string TmuxSession::Run(const std::vector<std::string>& arguments, int* status) const {
  std::vector<std::string> command = {"tmux", "-L", socket_, "-f", "/dev/null"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, status);
}

bool TmuxSession::Start(const std::string& type, const std::string& directory, const std::string& command,
                        int columns, int rows) {
  // TERM is set within the pane's shell because tmux gives a pane a TERM of its own.
  const std::string shell = "TERM=" + ShellQuoted(type) + "; export TERM; " + command;
  int status = -1;
  // The options are set before the session exists, so that they hold even
  // for a command that ends at once.
  Run({"start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-g",
       "status", "off", ";", "new-session", "-d", "-s", "main", "-x", std::to_string(columns), "-y",
       std::to_string(rows), "-c", directory, shell},
      &status);
  started_ = status == 0;
  return started_;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys", "-t", "main"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Run(arguments);
}

void TmuxSession::Type(const std::string& text) const { Run({"send-keys", "-t", "main", "-l", text}); }

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

}  // namespace

std::vector<std::string> TmuxSession::Rows() const { return Lines(Run({"capture-pane", "-p", "-t", "main"})); }

std::vector<std::string> TmuxSession::RowsWithHistory() const {
  return Lines(Run({"capture-pane", "-p", "-S", "-", "-t", "main"}));
}

// A row outside the pane reads as empty, just like a blank one, so RowOf's 0 for no match gives an
// empty text here.
std::string TmuxSession::Row(int row) const {
  const std::vector<std::string> rows = Rows();
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
}

bool TmuxSession::WaitForText(const std::string& text, int milliseconds) const {
  // Each row is searched by itself, so a text wrapped over two rows is not found.
  return WaitUntil(milliseconds, [&] {
    for (const std::string& row : Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

bool TmuxSession::WaitForRows(const std::vector<std::string>& rows, int milliseconds) const {
  return WaitUntil(milliseconds, [&] { return Rows() == rows; });
}

int TmuxSession::RowOf(const std::string& text) const {
  const std::vector<std::string> rows = Rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == text) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string TmuxSession::PaneText() const {
  std::string text = "\nthe pane:\n";
  for (const std::string& row : Rows()) text += "|" + row + "\n";
  return text;
}

std::string TmuxSession::Value(const std::string& format) const {
  return WithoutTrailingNewline(Run({"display-message", "-p", "-t", "main", format}));
}

bool TmuxSession::WaitForEnd(int milliseconds) const {
  // The remain-on-exit option set in Start keeps the dead pane there to be asked.
  return WaitUntil(milliseconds, [&] { return Value("#{pane_dead}") == "1"; });
}

void TmuxSession::Resize(int columns, int rows) const {
  Run({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}
