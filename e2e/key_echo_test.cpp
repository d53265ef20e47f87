// The keys as tmux, a real terminal emulator, sends them for a program that
// takes over the terminal, arriving as PC codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_session.h"
#include "testing/term_names.h"

namespace {

// One key to send and the codes the echo program must print for it.
struct KeyCase {
  std::string TmuxKey;  // tmux's name, or text typed literally
  std::string Codes;    // as the echo program shows them: char code, scan code
  bool Literal = false;
};

// A key without a character arrives as 0 and then its scan code; one with a character arrives as
// its code, and the echo program prints 0 for the scan code. The last two are typed as UTF-8 and
// must arrive as single code-page bytes, é as 130 and █ as 219.
const KeyCase KeyCases[] = {
    {"M-u", "0 22"},     {"M-o", "0 24"},      {"M-s", "0 31"},     {"M-d", "0 32"},
    {"M-f", "0 33"},     {"M-k", "0 37"},      {"M-l", "0 38"},     {"M-c", "0 46"},
    {"M-v", "0 47"},     {"M--", "0 130"},     {"M-=", "0 131"},    {"M-+", "0 131"},
    {"BTab", "0 15"},
    {"C-Left", "0 115"}, {"C-Right", "0 116"}, {"Home", "0 71"},    {"End", "0 79"},
    {"IC", "0 82"},      {"DC", "0 83"},       {"PPage", "0 73"},   {"NPage", "0 81"},
    {"Up", "0 72"},      {"Left", "0 75"},     {"Right", "0 77"},   {"Down", "0 80"},
    {"BSpace", "8 0"},   {"Enter", "13 0"},    {"C-g", "7 0"},      {"Tab", "9 0"},
    {"N", "78 0", true}, {"n", "110 0", true}, {"Y", "89 0", true}, {"y", "121 0", true},
    {"é", "130 0", true}, {"█", "219 0", true},
};

// The status line printed after the program is what the tests wait for to know that it ended, and
// ended with 0.
std::string EchoUnder(const std::string& locale) {
  return KeptOpen("LC_ALL=" + locale + "; export LC_ALL; " + ShellQuoted(VORN_KEY_ECHO) +
                  "; echo \"echo status $?\"");
}

// The bar in front of each row keeps blank rows visible in a failure message.
std::string PaneText(const TmuxSession& session) {
  std::string text = "\nthe pane:\n";
  for (const std::string& row : session.Rows()) text += "|" + row + "\n";
  return text;
}

class KeyEchoTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  TmuxSession session;
};

TEST_P(KeyEchoTest, KeysArriveAsPcCodes) {
  ASSERT_TRUE(session.Start(GetParam(), "/", EchoUnder("C.UTF-8")));
  // The first glyph is written only after the terminal has been set up, so keys sent from here on
  // reach a program that is ready for them.
  ASSERT_TRUE(session.WaitForText("☺")) << PaneText(session);
  int count = 0;
  for (const KeyCase& c : KeyCases) {
    if (c.Literal) {
      session.Type(c.TmuxKey);
    } else {
      session.SendKeys({c.TmuxKey});
    }
    // Waits for the numbered line first and then looks for the codes without waiting, so a wrong
    // code fails at once. The numbers also expose a key that arrives as two: its second half would
    // take the next key's line.
    const std::string line = "key " + std::to_string(++count) + ": ";
    ASSERT_TRUE(session.WaitForText(line)) << c.TmuxKey << PaneText(session);
    EXPECT_TRUE(session.WaitForText(line + c.Codes, 0)) << c.TmuxKey << PaneText(session);
    if (count == 1) {
      // tmux counts from 0: the glyphs are on row 0, the first key on row 1, and so the cursor is
      // at the start of row 2.
      EXPECT_EQ(session.Value("#{cursor_x},#{cursor_y}"), "0,2") << "on the line after the first key";
    }
  }
  session.SendKeys({"M-q"});
  // 0 16 is the pair on which the echo program ends, after printing it.
  EXPECT_TRUE(session.WaitForText(": 0 16")) << PaneText(session);
  EXPECT_TRUE(session.WaitForText("echo status 0")) << PaneText(session);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyEchoTest,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         TermName);

// In a locale that is not UTF-8 the back-end still writes the glyphs in
// UTF-8, and still reads typed characters as UTF-8.
TEST(KeyEchoLocaleTest, GlyphsShowAndTypedCharactersArriveWhateverTheLocale) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    TmuxSession session;
    ASSERT_TRUE(session.Start("xterm-256color", "/", EchoUnder(locale)));
    ASSERT_TRUE(session.WaitForText("☺")) << PaneText(session);
    // Codes 1 to 31, DEL and 128 to 159 make 31 + 1 + 32 = 64 glyphs.
    EXPECT_EQ(session.Row(1), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ");
    session.Type("é");
    EXPECT_TRUE(session.WaitForText("key 1: 130 0")) << PaneText(session);
    session.SendKeys({"M-q"});
    EXPECT_TRUE(session.WaitForText("echo status 0")) << PaneText(session);
  }
}

}  // namespace
