/*
 * Works out how many threads a job is worth and runs one body on all of them, helpers and caller
 * alike, returning once the helpers are done.
 */
#include "engine/work_sharing.h"

#include <algorithm>
#include <vector>

#include "platform/worker_thread.h"

int ThreadsFor(int limit, std::size_t pieces) {
  const std::size_t usable = static_cast<std::size_t>(std::min(std::max(1, limit), UsableProcessors()));
  return static_cast<int>(std::max<std::size_t>(1, std::min(usable, pieces)));
}

int ComputeThreadsFor(std::size_t pieces) {
  const std::size_t usable = static_cast<std::size_t>(UsableProcessors());
  return static_cast<int>(std::max<std::size_t>(1, std::min(usable, pieces)));
}

int ThreadsFor(int limit, std::size_t pieces, std::size_t perThread) {
  // Rounds up: 17 pieces at 8 a thread count as 3.
  return ThreadsFor(limit, (pieces + perThread - 1) / std::max<std::size_t>(1, perThread));
}

void OnThreads(int threads, FunctionRef<void()> body) {
  std::vector<WorkerThread> helpers(static_cast<std::size_t>(std::max(0, threads - 1)));
  for (WorkerThread& helper : helpers) {
    if (!StartWorkerThread(helper, body)) break;
  }
  body();
  // Waiting here keeps whatever body refers to alive while helpers run.
  for (WorkerThread& helper : helpers) JoinWorkerThread(helper);
}
