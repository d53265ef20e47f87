/*
 * Checks the start limit and the joining of started and refused threads alike.
 */
#include "platform/worker_thread.h"

#include <atomic>

#include <gtest/gtest.h>

namespace {

void Count(void* counter) { ++*static_cast<std::atomic<int>*>(counter); }

TEST(WorkerThreadTest, RunsTheBodyAndRefusesPastTheLimit) {
  std::atomic<int> runs{0};
  WorkerThread threads[4];
  LimitWorkerThreadStarts(2);
  EXPECT_TRUE(StartWorkerThread(threads[0], Count, &runs));
  EXPECT_TRUE(StartWorkerThread(threads[1], Count, &runs));
  EXPECT_FALSE(StartWorkerThread(threads[2], Count, &runs));
  EXPECT_FALSE(threads[2].Started);
  // The limit is shared by the whole process, so it is lifted before the test ends.
  LimitWorkerThreadStarts(-1);
  EXPECT_TRUE(StartWorkerThread(threads[3], Count, &runs));
  // Also passes the refused thread, which joining skips. All joins come before the count is read:
  // threads 0, 1 and 3 make 3.
  for (WorkerThread& thread : threads) JoinWorkerThread(thread);
  EXPECT_EQ(runs.load(), 3);
  EXPECT_GE(UsableProcessors(), 1);
}

}  // namespace
