/*
 * Runs the explain command in a forked child and collects its page through a pipe and its messages
 * through a memory file. The parent reads the page to its end, then waits for the child, and only
 * then reads the messages. The page counts as made only if the child exits by itself with status
 * 0.
 */
#include "web/live_explanation.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/command_line.h"
#include "batch/explain_command.h"
#include "platform/run_error.h"

namespace {

constexpr std::size_t LargestPage = std::size_t(256) << 20;

// Everything `descriptor` gives until its end, read from where it stands.
bool ReadToEnd(int descriptor, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    // Tested before appending, so the text never grows past the limit.
    if (bytes.size() + static_cast<std::size_t>(got) > LargestPage) return false;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

[[noreturn]] void ExplainInChild(int out, int err) {
  std::FILE* page = fdopen(out, "w");
  std::FILE* said = fdopen(err, "w");
  if (page == nullptr || said == nullptr) _exit(1);
  Command command;
  command.Kind = CommandKind::Explain;
  command.Format = ReportFormat::Html;
  RunStatus failure;
  const int status = RunExplain(command, page, said, failure);
  // Flushed by hand, because _exit leaves stdio buffers unwritten; it also skips the exit handlers
  // inherited from the server.
  std::fflush(page);
  std::fflush(said);
  EndOnFailure(failure);
  _exit(status);
}

}  // namespace

bool LiveExplanationHtml(std::mutex& lock, std::string& html, std::string& error) {
  std::lock_guard<std::mutex> guard(lock);
  html.clear();
  int page[2];
  if (pipe2(page, O_CLOEXEC) != 0) {
    error = std::string("cannot start the explanation: ") + std::strerror(errno);
    return false;
  }
  // A file rather than a second pipe: nobody reads the messages while the child runs, and a full
  // pipe would block it.
  const int said = memfd_create("vornweb-explain", MFD_CLOEXEC);
  if (said < 0) {
    error = std::string("cannot start the explanation: ") + std::strerror(errno);
    close(page[0]);
    close(page[1]);
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(page[0]);
    ExplainInChild(page[1], said);
  }
  // While the parent held this end open, the read would never see the end of the page.
  close(page[1]);
  const bool read = child > 0 && ReadToEnd(page[0], html);
  // Closed before the wait, so a child still writing an oversized page gets a write failure
  // instead of blocking for ever.
  close(page[0]);
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::string words;
  // The child shares this file offset and has moved it by writing.
  lseek(said, 0, SEEK_SET);
  ReadToEnd(said, words);
  close(said);
  if (child < 0 || !read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    while (!words.empty() && (words.back() == '\n' || words.back() == ' ')) words.pop_back();
    error = !words.empty() ? words : child < 0 ? "cannot start the explanation" : "the explanation could not be made";
    html.clear();
    return false;
  }
  return true;
}
