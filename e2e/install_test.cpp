// The installation: `make install` hands PREFIX and DESTDIR to the build's
// install rules, which put the programs, their manual pages and the web
// server's example systemd unit in place.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

// Installs the build tree into a staging root inside a scratch directory, then checks the result
// against a fixed list of paths, the source tree's own copies and the version each installed
// program prints. Shell gives a command's exit status, or -1 when it did not exit normally, so
// death by a signal cannot pass for success.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstallTest, PutsTheProgramsAndManualPagesUnderDestdirAndPrefix) {
  ScratchDirectory directory;
  const std::string root = directory.Path() + "/staging";
  // DESTDIR is put before the prefix, so /opt/vorn lands in staging/opt/vorn and the real /opt
  // stays untouched. A failure must stop the test here, as walking a missing root would throw.
  ASSERT_EQ(Shell("DESTDIR=" + ShellQuoted(root) + " " + ShellQuoted(VORN_CMAKE) + " --install " +
                  ShellQuoted(VORN_BUILD_DIR) + " --prefix /opt/vorn > install.log 2>&1"),
            0)
      << ReadFileBytes("install.log");

  std::set<std::string> installed;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) installed.insert(fs::relative(entry.path(), root).string());
  }
  const std::set<std::string> expected = {"opt/vorn/bin/vorncalc", "opt/vorn/bin/vornval",
                                          "opt/vorn/bin/vornwgt", "opt/vorn/bin/vornweb",
                                          "opt/vorn/share/man/man1/vorncalc.1",
                                          "opt/vorn/share/man/man1/vornval.1",
                                          "opt/vorn/share/man/man1/vornwgt.1",
                                          "opt/vorn/share/man/man1/vornweb.1",
                                          "opt/vorn/share/doc/vorn/examples/vornweb.service"};
  // Comparing whole sets fails on an extra file as well as a missing one, so a new install rule
  // needs its path added above.
  EXPECT_EQ(installed, expected);

  for (const char* page : {"vorncalc.1", "vornval.1", "vornwgt.1", "vornweb.1"}) {
    EXPECT_EQ(ReadFileBytes(root + "/opt/vorn/share/man/man1/" + page),
              ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/man/" + page))
        << page;
  }
  EXPECT_EQ(ReadFileBytes(root + "/opt/vorn/share/doc/vorn/examples/vornweb.service"),
            ReadFileBytes(std::string(VORN_SOURCE_DIR) + "/contrib/vornweb.service"));
  for (const char* program : {"vorncalc", "vornval", "vornwgt", "vornweb"}) {
    const std::string path = root + "/opt/vorn/bin/" + program;
    // Looks at the execute bit for users who are neither owner nor group, which the run below
    // would not show.
    EXPECT_TRUE((fs::status(path).permissions() & fs::perms::others_exec) != fs::perms::none) << path;
    ASSERT_EQ(Shell(ShellQuoted(path) + " --version > version.txt"), 0) << program;
    // VORN_VERSION must be a string literal, since it is joined to its neighbours at compile time.
    EXPECT_EQ(ReadFileBytes("version.txt"), std::string(program) + " " VORN_VERSION "\n");
  }
}

}  // namespace
