// Test support: a full disk, as seen by one death-test child.
#pragma once

#include <sys/resource.h>

#include <csignal>

// Writes beyond `bytes` then fail with EFBIG instead of raising a signal.
// Call it only inside the statement of EXPECT_EXIT, which runs in a child
// process.
inline void LimitFileSize(rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}
