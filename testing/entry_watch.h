// Test support: waiting for a program to make an entry in the current
// directory, as inotify reports it.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

// Waits until `watcher` (an inotify descriptor opened without blocking and
// watching the directory for IN_CREATE) reports an entry whose name holds
// `part`; false after about `milliseconds`.
inline bool WaitForEntry(int watcher, const char* part, int milliseconds) {
  alignas(inotify_event) char events[4096];
  for (int waited = 0; waited < milliseconds;) {
    const ssize_t length = read(watcher, events, sizeof events);
    if (length <= 0) {
      usleep(1000);
      ++waited;
      continue;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && std::strstr(event->name, part) != nullptr) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}
