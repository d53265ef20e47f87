// The server under the attack tools of the trade, run against it on the
// loopback: slowhttptest's slow headers and slow bodies must not keep
// other clients from being served.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web/served_panel_test.h"

namespace {

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Starts a program with its output in `log`; its process id.
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log) {
  const pid_t child = fork();
  if (child == 0) {
    std::FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (out == nullptr || dup2(fileno(stdout), 2) < 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SlowAttack : public ServedPanel {
 protected:
  SlowAttack() {
    limits.RequestSeconds = 4;
    limits.IdleSeconds = 4;
  }

  // Runs slowhttptest in `mode` ("-H" slow headers, "-B" slow body) for
  // `seconds` with many connections from 127.0.0.1, while an evaluator
  // from 127.0.0.2 opens her page on a fresh connection twice a second;
  // every one of her requests must be answered, and soon.
  void ExpectOthersServedUnder(const std::string& mode, const std::string& path, int seconds) {
    if (!Installed("slowhttptest")) GTEST_SKIP() << "slowhttptest is not installed (make test installs it)";
    auto ann = Joined("Ann Lee", "127.0.0.2");
    ann->FreshConnections();
    const std::string log = "slowhttptest" + mode + ".log";
    const pid_t attack = Spawn({"slowhttptest", mode, "-c", "300", "-r", "150", "-i", "1", "-l",
                                std::to_string(seconds), "-s", "8192", "-u", base_ + path, "-p", "2"},
                               log);
    ASSERT_GT(attack, 0);
    sleep(2);  // the connections are opened
    int answered = 0;
    int probes = 0;
    std::chrono::steady_clock::duration slowest{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds - 3);
    while (std::chrono::steady_clock::now() < end) {
      const auto started = std::chrono::steady_clock::now();
      const HttpAnswer page = ann->Get("/");
      slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
      ++probes;
      answered += page.Status == 200 ? 1 : 0;
      usleep(500000);
    }
    const int status = Wait(attack);
    const std::string report = ReadFileBytes(log);
    EXPECT_EQ(status, 0) << report;
    // The tool did attack: it opened connections and kept some pending.
    EXPECT_NE(report.find("pending"), std::string::npos) << report;
    EXPECT_EQ(answered, probes) << report;
    EXPECT_GE(probes, 5);
    EXPECT_LT(slowest, std::chrono::seconds(2)) << "a page took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
    EXPECT_EQ(ann->Get("/").Status, 200);
  }
};

TEST_F(SlowAttack, SlowHeadersKeepNoOneElseOut) { ExpectOthersServedUnder("-H", "/", 14); }

TEST_F(SlowAttack, SlowBodiesKeepNoOneElseOut) { ExpectOthersServedUnder("-B", "/save", 14); }

}  // namespace
