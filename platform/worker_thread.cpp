/*
 * Hands each new pthread a heap copy of its body: the starter makes it, the thread frees it, and a
 * failed pthread_create leaves it to the starter to free. A process-wide count is drawn on before
 * each start, and Started tells a later join whether Handle holds a thread to wait for.
 */
#include "platform/worker_thread.h"

#include <sched.h>

#include <atomic>

namespace {

std::atomic<int> StartsLeft{-1};

// The system's thread start passes one untyped pointer: the body, copied
// for the thread, which frees it.
void* RunBody(void* start) {
  const FunctionRef<void()> body = *static_cast<FunctionRef<void()>*>(start);
  delete static_cast<FunctionRef<void()>*>(start);
  body();
  return nullptr;
}

bool TakeStart() {
  int left = StartsLeft.load();
  while (left != 0) {
    // A failed exchange reloads left, so the test is made afresh; a negative count passes without
    // being lowered.
    if (left < 0 || StartsLeft.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

}  // namespace

bool StartWorkerThread(WorkerThread& thread, FunctionRef<void()> body) {
  thread.Started = false;
  if (!TakeStart()) return false;
  auto* start = new FunctionRef<void()>(body);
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
