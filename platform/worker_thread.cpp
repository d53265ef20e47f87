/*
 * Wraps POSIX threads so that a failed start is a plain false, with an optional process-wide cap
 * on starts checked first.
 */
#include "platform/worker_thread.h"

#include <sched.h>

#include <atomic>

namespace {

// Negative for no limit, otherwise the starts still allowed.
std::atomic<int> StartsLeft{-1};

struct Start {
  void (*Body)(void*);
  void* Argument;
};

void* RunBody(void* start) {
  // Copied and freed before the body runs, so the body may take any time or end the thread itself.
  const Start own = *static_cast<Start*>(start);
  delete static_cast<Start*>(start);
  own.Body(own.Argument);
  return nullptr;
}

bool TakeStart() {
  int left = StartsLeft.load();
  while (left != 0) {
    // A failed exchange reloads `left`, so the loop judges the new count; a negative one is not
    // counted down.
    if (left < 0 || StartsLeft.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace

bool StartWorkerThread(WorkerThread& thread, void (*body)(void*), void* argument) {
  thread.Started = false;
  if (!TakeStart()) return false;
  Start* start = new Start{body, argument};
  if (pthread_create(&thread.Handle, nullptr, RunBody, start) != 0) {
    delete start;
    return false;
  }
  thread.Started = true;
  return true;
}

void JoinWorkerThread(WorkerThread& thread) {
  if (!thread.Started) return;
  pthread_join(thread.Handle, nullptr);
  thread.Started = false;
}

int UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

void LimitWorkerThreadStarts(int count) { StartsLeft.store(count < 0 ? -1 : count); }
