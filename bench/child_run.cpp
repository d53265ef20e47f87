/*
 * Spawns a program, waits for it and turns what wait4 reports into a ChildRun. RunChild does one
 * run; MeasureChild calls it repeatedly, one run after another, and reduces the results to one.
 * Neither returns after a failed start, since RunChild then ends the whole process.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& output,
                  const std::string& directory) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions take effect in the order they were added, so a relative `output` is opened inside
  // `directory`.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, so earlier children do not count in its peak.
  wait4(child, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

ChildRun MeasureChild(const std::vector<std::string>& arguments, const std::string& output, int runs,
                      const std::string& directory) {
  std::vector<double> times;
  ChildRun worst{0, 0, 0};
  for (int run = 0; run < runs; ++run) {
    const ChildRun result = RunChild(arguments, output, directory);
    if (result.Status != 0) {
      std::fprintf(stderr, "%s failed with status %d\n", arguments[0].c_str(), result.Status);
      std::exit(1);
    }
    times.push_back(result.Milliseconds);
    worst.PeakKilobytes = std::max(worst.PeakKilobytes, result.PeakKilobytes);
  }
  std::sort(times.begin(), times.end());
  // The upper median: four runs give index 2, the third smallest time. `runs` must be at least 1,
  // or there is no element to read.
  worst.Milliseconds = times[times.size() / 2];
  return worst;
}
