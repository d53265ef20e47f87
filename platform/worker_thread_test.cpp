/*
 * Spends a limit of two starts, lifts it, then joins all four records, the refused one included.
 */
#include "platform/worker_thread.h"

#include <atomic>

#include <gtest/gtest.h>

namespace {

TEST(WorkerThreadTest, RunsTheBodyAndRefusesPastTheLimit) {
  std::atomic<int> runs{0};
  auto Count = [&runs] { ++runs; };
  WorkerThread threads[4];
  LimitWorkerThreadStarts(2);
  EXPECT_TRUE(StartWorkerThread(threads[0], Count));
  EXPECT_TRUE(StartWorkerThread(threads[1], Count));
  EXPECT_FALSE(StartWorkerThread(threads[2], Count));
  EXPECT_FALSE(threads[2].Started);
  LimitWorkerThreadStarts(-1);
  EXPECT_TRUE(StartWorkerThread(threads[3], Count));
  // Joining first makes the count final: two starts within the limit and one after it give 3.
  for (WorkerThread& thread : threads) JoinWorkerThread(thread);
  EXPECT_EQ(runs.load(), 3);
  EXPECT_GE(UsableProcessors(), 1);
}

}  // namespace
