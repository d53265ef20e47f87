#include "engine/work_sharing.h"

#include <algorithm>
#include <vector>

#include "engine/scoring.h"
#include "platform/worker_thread.h"

int ThreadsFor(std::size_t pieces) {
  const std::size_t limit = std::min(std::max(1, ScoringThreadLimit), UsableProcessors());
  return static_cast<int>(std::max<std::size_t>(1, std::min(limit, pieces)));
}

int ComputeThreadsFor(std::size_t pieces) {
  const std::size_t usable = static_cast<std::size_t>(UsableProcessors());
  return static_cast<int>(std::max<std::size_t>(1, std::min(usable, pieces)));
}

int ThreadsFor(std::size_t pieces, std::size_t perThread) {
  return ThreadsFor((pieces + perThread - 1) / std::max<std::size_t>(1, perThread));
}

void OnThreads(int threads, void (*body)(void*), void* job) {
  std::vector<WorkerThread> helpers(static_cast<std::size_t>(std::max(0, threads - 1)));
  for (WorkerThread& helper : helpers) {
    if (!StartWorkerThread(helper, body, job)) break;
  }
  body(job);
  for (WorkerThread& helper : helpers) JoinWorkerThread(helper);
}
