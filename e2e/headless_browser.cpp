/*
 * Finds a Chromium, runs it on one page as a child process with a time limit, and gathers its exit
 * status and output. The output goes to files named after the run's profile directory and is read
 * back once the browser has ended. A run that cannot start returns the default result, status -1
 * and empty texts, rather than an error of its own. A separate helper reads the size of a PNG
 * image.
 */
#include "e2e/headless_browser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string Executable(const std::string& path) {
  return !path.empty() && access(path.c_str(), X_OK) == 0 ? path : "";
}

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty entry, which a shell takes as the current directory, is passed over.
    if (folder.empty()) continue;
    const std::string found = Executable(folder + "/" + name);
    if (!found.empty()) return found;
  }
  return "";
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace

std::string FindChromium() {
  // A non-empty VORN_CHROMIUM decides alone: when it cannot be run the result is empty, with no
  // fall back to the names below. A value with a slash is taken as a path, a bare name is looked
  // up on PATH.
  if (const char* chosen = std::getenv("VORN_CHROMIUM"); chosen != nullptr && *chosen != '\0') {
    const std::string name = chosen;
    return name.find('/') != std::string::npos ? Executable(name) : OnPath(name);
  }
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string found = OnPath(name);
    if (!found.empty()) return found;
  }
  return "";
}

BrowserRun RunHeadless(const std::string& chromium, const std::string& scratch, const std::string& page,
                       const std::vector<std::string>& arguments, int seconds) {
  BrowserRun run;
  std::string profile = scratch + "/profile-XXXXXX";
  // mkdtemp replaces the six X in place, so from here on the string holds the new directory's
  // name, and the output files named after it belong to this run alone.
  if (mkdtemp(profile.data()) == nullptr) return run;
  std::vector<std::string> words = {chromium,
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile};
  if (geteuid() == 0) words.push_back("--no-sandbox");
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back(std::filesystem::absolute(page).string());

  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must not change or grow until the spawn is
  // done.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outPath = profile + ".out", errPath = profile + ".err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Files rather than pipes: nobody reads while the loop below waits, and a full pipe would stall
  // the browser.
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);  // its own group, so its helpers go with it
  pid_t child = 0;
  const int spawned = posix_spawn(&child, chromium.c_str(), &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return run;

  // Waits without reaping, so the group's id stays the browser's until its
  // helpers are gone too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  siginfo_t info{};
  // With WNOHANG the call succeeds and leaves si_pid at 0 while the child still runs; a child that
  // has ended sets it and stops the loop.
  while (waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.TimedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The negative id addresses the whole group. This is sent after a normal exit too, to end
  // helpers left behind; the browser's own exit status is already fixed by then. It must precede
  // waitpid, which frees the id for reuse.
  kill(-child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  if (!run.TimedOut && WIFEXITED(status)) run.Status = WEXITSTATUS(status);
  run.Out = ReadAll(outPath);
  run.Err = ReadAll(errPath);
  return run;
}

bool PngSize(const std::string& path, int& width, int& height) {
  const std::string bytes = ReadAll(path);
  // The 24 bytes are the signature (8), the chunk length (4), the chunk type at 12, the width at
  // 16 and the height at 20.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return false;
  }
  auto number = [&](std::size_t at) {
    int value = 0;
    // Most significant byte first: 0, 0, 3, 32 gives 3 * 256 + 32 = 800. Without the cast, bytes
    // above 127 could count as negative.
    for (std::size_t k = 0; k < 4; ++k) value = value * 256 + static_cast<unsigned char>(bytes[at + k]);
    return value;
  };
  width = number(16);
  height = number(20);
  return true;
}
