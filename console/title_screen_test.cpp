/*
 * Runs the title screen with a queued key and checks both what it showed and what it left. The
 * rows are read from the copy taken at the first key wait, because the screen is blank again by
 * the time the call returns.
 */
#include "console/title_screen.h"

#include <cstring>

#include <gtest/gtest.h>

#include "console/keys.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/program_state.h"

extern const char* const TitleArt[8];
extern const char* const TitleTagline;
extern const char* const TitleContact[3];

namespace {

class TitleScreenTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
};

TEST_F(TitleScreenTest, TextsKeepTheirLengths) {
  for (const char* line : TitleArt) EXPECT_EQ(std::strlen(line), 64u) << line;
  EXPECT_EQ(std::strlen(TitleTagline), 48u);
  // Counted from 0: 29 blanks and then 19 characters make up the 48.
  EXPECT_EQ(std::string(TitleTagline).find_first_not_of(' '), 29u);
  EXPECT_EQ(std::strlen(TitleContact[0]), 58u);
  EXPECT_EQ(std::strlen(TitleContact[1]), 57u);
  EXPECT_EQ(std::strlen(TitleContact[2]), 52u);
}

TEST_F(TitleScreenTest, ShowsItsRowsWaitsAndClears) {
  // Has to come before the call, or there is no picture of the screen as it stood while waiting.
  CaptureKeyWaitScreens();
  QueueKeys({Char('x')});
  ShowTitleScreen();
  EXPECT_EQ(RowAtKey(0, 1), "");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(RowAtKey(0, 2 + i), TitleArt[i]);
  EXPECT_EQ(RowAtKey(0, 10), "");
  EXPECT_EQ(RowAtKey(0, 11), TitleTagline);
  for (int row : {12, 13, 14, 18, 24}) EXPECT_EQ(RowAtKey(0, row), "") << row;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RowAtKey(0, 15 + i), TitleContact[i]);
  EXPECT_EQ(RowAtKey(0, 25), std::string(17, ' ') + "Wecome Aboard!  Press any key to continue...");
  EXPECT_EQ(KeyWaitScreens.Screens[0].Shape, CursorShape::Hidden);
  EXPECT_EQ(LastKey.CharCode, 'x');
  // These look at the live screen, after the key: all 25 rows blank and the cursor home.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(TitleScreenTest, AltQLeavesTheQuitKey) {
  QueueKeys({Ext(Key::AltQ)});
  ShowTitleScreen();
  EXPECT_TRUE(IsQuitKey());
}

}  // namespace
