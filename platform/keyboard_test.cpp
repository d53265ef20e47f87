#include "platform/keyboard.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/program_state.h"

namespace {

// A key source that records how it was asked and delivers Alt-Q, then 'x'.
std::string SourceCalls;
void AltQThenX(bool wait) {
  SourceCalls += wait ? "wait " : "poll ";
  DeliverKey(0, 16);
  DeliverKey('x', 0);
}

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetSharedState();
    SourceCalls.clear();
  }
};

TEST_F(KeyboardTest, TheSourceIsAskedOnlyWhenTheQueueIsEmpty) {
  SetKeySource(AltQThenX);
  QueueCharacterKey('a');
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKeyboard(), 'a');
  EXPECT_EQ(SourceCalls, "");

  EXPECT_EQ(ReadKeyboard(), 0);  // an extended key: 0, then its scan code
  EXPECT_EQ(SourceCalls, "wait ");
  EXPECT_EQ(ReadKeyboard(), 16);
  EXPECT_EQ(ReadKeyboard(), 'x');

  EXPECT_TRUE(KeyAvailable());  // the status asks without waiting
  EXPECT_EQ(SourceCalls, "wait poll ");
  EXPECT_EQ(QueuedCodes(), 3);
}

TEST_F(KeyboardTest, WithoutASourceAnEmptyQueueEndsTheRun) {
  SetKeySource(AltQThenX);
  ResetKeyboard();
  EXPECT_EQ(ActiveKeySource(), nullptr);
  EXPECT_FALSE(KeyAvailable());
  EXPECT_EXIT(ReadKeyboard(), testing::ExitedWithCode(KeyScriptExhausted), "key script ran out");
  EXPECT_EQ(SourceCalls, "");
}

}  // namespace
