// Threads for work that runs side by side, started without exceptions: a
// thread the system cannot make is a result to act on, not an end of the
// program.
#pragma once

#include <pthread.h>

#include "platform/function_ref.h"

struct WorkerThread {
  pthread_t Handle{};
  bool Started = false;
};

// Runs body() on a thread of its own; what `body` refers to must last until
// the thread is joined. False, with nothing started, when the system cannot
// make one (a process limit, memory).
bool StartWorkerThread(WorkerThread& thread, FunctionRef<void()> body);

// Waits for a started thread to end; does nothing for one never started.
void JoinWorkerThread(WorkerThread& thread);

// The processors this process may run on (its affinity mask), at least 1.
int UsableProcessors();

// For tests: lets at most `count` further threads start, as if the system
// refused the rest; a negative count lifts the limit.
void LimitWorkerThreadStarts(int count);
