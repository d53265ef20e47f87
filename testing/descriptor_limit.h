// Test support: a process that may open no further file, as `ulimit -n`
// leaves a program whose descriptors are all taken.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

// From now on every open, directory search included, fails with EMFILE. Call
// it only inside the statement of EXPECT_EXIT, which runs in a child process.
inline void UseUpFileDescriptors() {
  const int lowestFree = dup(0);
  if (lowestFree < 0) _exit(98);
  close(lowestFree);
  const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(98);
}
