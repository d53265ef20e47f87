/*
 * Checks the key list twice, as text from KeyHelpLine and as the screen captured while ShowKeyHelp
 * waits, then checks what the call leaves behind.
 */
#include "valedit/key_help.h"

#include <gtest/gtest.h>

#include "valedit/editor_test.h"

namespace {

class KeyHelpTest : public EditorTest {};

TEST_F(KeyHelpTest, TwelveLinesOnEveryOtherRowThenTheScreenIsCleared) {
  const std::string lines[KeyHelpLineCount] = {
      std::string(30, ' ') + "*** Misc. Keys ***    ",
      std::string(26, ' ') + "Quit.................Alt-Q",
      std::string(26, ' ') + "Save.................Alt-S",
      std::string(26, ' ') + "Line Spacing.........Alt-L",
      std::string(26, ' ') + "Expand...............Alt +",
      std::string(26, ' ') + "Collapse.............Alt -",
      std::string(26, ' ') + "Values Mode..........Alt-V",
      std::string(27, ' ') + "*** Navigation  Keys *** ",
      std::string(26, ' ') + "Prev Column......Shift-Tab",
      std::string(26, ' ') + "Next Column............Tab",
      std::string(26, ' ') + "Prev Feature......Up Arrow",
      std::string(26, ' ') + "Next Feature....Down Arrow",
  };
  // Capturing has to start before the call, because ShowKeyHelp clears the screen before it
  // returns.
  CaptureKeyWaitScreens();
  // The quit key serves as the any key, so that IsQuitKey can show below that it stayed in
  // LastKey.
  QueueKeys({Ext(Key::AltQ)});
  ShowKeyHelp();
  for (int i = 0; i < KeyHelpLineCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(KeyHelpLine(i), lines[i]);
    EXPECT_EQ(KeyHelpLine(i).size(), 52u);
    // The captured row is compared without trailing blanks: the first title is cut from 52
    // characters to 48.
    EXPECT_EQ(RowAtKey(0, 2 * i + 1), lines[i].substr(0, lines[i].find_last_not_of(' ') + 1));
    EXPECT_EQ(RowAtKey(0, 2 * i + 2), "");  // every other row empty
  }
  EXPECT_EQ(RowAtKey(0, 25), std::string(20, ' ') + "Hot Keys!" + Hint);
  EXPECT_TRUE(IsQuitKey());  // the key is left for the caller
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
}

}  // namespace
