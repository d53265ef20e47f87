// Test support: permission bits bind only an ordinary user, and the tests
// may run as root, who passes every check. Such a test hands its files to
// the ordinary user and becomes that user in a death-test child before the
// step it checks; run by anyone else, both calls do nothing.
#pragma once

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

constexpr uid_t OrdinaryUserId = 65534;

inline bool RunningAsRoot() { return geteuid() == 0; }

// Gives `path` to the ordinary user, so that its mode bits decide.
inline void GiveToOrdinaryUser(const std::string& path) {
  if (RunningAsRoot() && chown(path.c_str(), OrdinaryUserId, OrdinaryUserId) != 0) {
    ADD_FAILURE() << "cannot hand " << path << " to the ordinary user";
  }
}

// Becomes the ordinary user for the rest of the process: call it only inside
// the statement of EXPECT_EXIT, which runs in a child process.
inline void BecomeOrdinaryUser() {
  if (!RunningAsRoot()) return;
  if (setgid(OrdinaryUserId) != 0 || setuid(OrdinaryUserId) != 0) _exit(99);
}
