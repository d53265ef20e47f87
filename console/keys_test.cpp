/*
 * Checks how queued keys land in LastKey and how the code sets and the quit test read it. LastKey
 * is a global, so the fixture resets shared state before each test.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "testing/program_state.h"

namespace {

class KeysTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
};

TEST_F(KeysTest, CharacterAndExtendedKeysFillOneFieldEach) {
  QueueKeys({Char('a'), Ext(Key::AltQ), Char('q')});
  ReadLastKey();
  EXPECT_EQ(LastKey.CharCode, 'a');
  EXPECT_EQ(LastKey.ScanCode, 0);
  EXPECT_FALSE(IsQuitKey());
  ReadLastKey();
  EXPECT_EQ(LastKey.CharCode, 0);
  EXPECT_EQ(LastKey.ScanCode, Key::AltQ);
  EXPECT_TRUE(IsQuitKey());
  ReadLastKey();
  EXPECT_FALSE(IsQuitKey());  // 'q' has the quit key's number only as a character
}

TEST_F(KeysTest, SetQuitKeyNeedsNoKey) {
  SetQuitKey();
  EXPECT_TRUE(IsQuitKey());
  EXPECT_EQ(LastKey.CharCode, 0);
  EXPECT_EQ(LastKey.ScanCode, 16);
}

TEST_F(KeysTest, CodeSetUsesOneBitPerCode) {
  const CodeSet set = MakeCodeSet({9, 13, 255});
  EXPECT_EQ(set.Bits[1], 0x02 | 0x20);  // 9 is bit 1 of byte 1, 13 bit 5
  // 255 is 31 * 8 + 7, the top bit of the last byte.
  EXPECT_EQ(set.Bits[31], 0x80);
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(InSet(set, static_cast<std::uint8_t>(code)), code == 9 || code == 13 || code == 255);
  }
}

TEST_F(KeysTest, FieldEndsOnAKeyOfEitherSet) {
  const TerminatorSets terminators{MakeCodeSet({13}), MakeCodeSet({Key::AltQ})};
  // An empty scan code set lets Alt-Q pass, though the same key ends a field with the other
  // terminators.
  const TerminatorSets charactersOnly{MakeCodeSet({13}), MakeCodeSet({})};
  LastKey = {13, 0};
  EXPECT_TRUE(EndsField(terminators));
  LastKey = {0, Key::AltQ};
  EXPECT_TRUE(EndsField(terminators));
  EXPECT_FALSE(EndsField(charactersOnly));
  LastKey = {0, Key::Up};
  EXPECT_FALSE(EndsField(terminators));
  LastKey = {'x', 0};
  EXPECT_FALSE(EndsField(terminators));
}

TEST_F(KeysTest, WaitKeyHidesTheCursorWhileWaitingAndLeavesTheUnderline) {
  // WaitKey sets the underline rather than putting the old shape back, so a Block at the start
  // must be gone.
  Screen.Shape = CursorShape::Block;
  QueueKeys({Char('x')});
  WaitKey();
  EXPECT_EQ(LastKey.CharCode, 'x');
  EXPECT_EQ(Screen.Shape, CursorShape::Underline);
}

}  // namespace
