// Test support: a step that must not wait for ever (opening a FIFO, reading
// a device) runs in a death-test child that an alarm ends, so a step that
// waits fails the test instead of hanging the run.
#pragma once

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

// Expects `check()` to answer true within `seconds`; it runs in a child
// process, and says on its standard error what went wrong when it answers
// false.
template <typename Check>
void ExpectTrueWithin(unsigned seconds, Check check) {
  EXPECT_EXIT(
      {
        alarm(seconds);
        std::_Exit(check() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
