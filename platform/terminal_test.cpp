/*
 * Drives the terminal back-end through a pseudo-terminal and checks the bytes that come out of it.
 * A test starts the back-end, changes the shared screen, queues a key so that the wait for it
 * brings the screen out, and drains the output to search for escape sequences. Since draining
 * empties what was collected, a test drains early to leave only the output of the step it is
 * about. Tests that end the process run that part in a child, after which the parent reads what
 * was sent and how the modes were left.
 */
#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/pseudo_terminal_test.h"
#include "platform/screen.h"
#include "testing/program_state.h"

namespace {

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }

  // Lets the back-end show the screen: it does so when the program waits
  // for a key.
  std::string ShowForOneKey() {
    // The key is queued before the read, so that the wait ends at once instead of blocking the
    // test.
    terminal.Send("k");
    EXPECT_EQ(ReadKeyboard(), 'k');
    return terminal.Drain();
  }

  PseudoTerminal terminal;
};

// Line editing, echo and signals from keys: the local modes a raw terminal has off. The tests
// compare these bits alone, so other flags in c_lflag may differ.
constexpr unsigned Interactive = ICANON | ECHO | ISIG;

TEST_F(TerminalTest, ControlBytesShowAsTheirGlyphs) {
  ASSERT_TRUE(terminal.Start("xterm-256color"));
  std::string row = "A";
  // Starts at 1, so 31 codes stand between the A and the DEL. The letters at both ends make the
  // search fail if a byte is dropped or acted on instead of drawn.
  for (int code = 1; code < 0x20; ++code) row += static_cast<char>(code);
  row += "\x7f\x9b\x9d\x90Z";  // DEL, and the bytes that are C1 controls in 8-bit terminals
  MoveCursor(1, 3);
  WriteText(row);
  EXPECT_NE(ShowForOneKey().find("A☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂¢¥ÉZ"), std::string::npos);
}

TEST_F(TerminalTest, NeverLeavesTheTerminalOnTheAlternateScreen) {
  ASSERT_TRUE(terminal.Start("xterm-256color"));
  WriteText("last screen");
  const std::string shown = ShowForOneKey();
  RestoreTerminal();
  const std::string all = shown + terminal.Drain();
  const std::size_t enter = all.find("\x1b[?1049h");
  const std::size_t leave = all.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  // A missing enter sequence gives npos, the largest value, so it fails here too.
  EXPECT_LT(enter, leave);
  EXPECT_LT(leave, all.find("last screen"));
  // The searched prefix is common to entering and leaving, so neither may follow the first leave.
  EXPECT_EQ(all.find("\x1b[?1049", leave + 1), std::string::npos);
}

TEST_F(TerminalTest, CursorShapes) {
  struct Case {
    const char* Type;
    CursorShape Shape;
    const char* Sequence;
  };
  const Case cases[] = {
      {"xterm-256color", CursorShape::Block, "\x1b[2 q"},
      {"xterm-256color", CursorShape::Underline, "\x1b[4 q"},
      {"xterm-256color", CursorShape::Hidden, "\x1b[?25l"},
      {"linux", CursorShape::Block, "\x1b[?8c"},      // no Ss: the very visible cursor
      {"linux", CursorShape::Underline, "\x1b[?0c"},
      {"linux", CursorShape::Hidden, "\x1b[?25l\x1b[?1c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Type) + " shape " + std::to_string(static_cast<int>(c.Shape)));
    PseudoTerminal own;
    ASSERT_TRUE(own.Start(c.Type));
    // Starts from a different shape than the one under test, so that the sequence has to come from
    // the change: Block starts from Underline, the other two from Block.
    Screen.Shape = c.Shape == CursorShape::Block ? CursorShape::Underline : CursorShape::Block;
    own.Send("k");
    ReadKeyboard();  // shown first with another shape
    own.Drain();
    Screen.Shape = c.Shape;
    own.Send("k");
    ReadKeyboard();
    EXPECT_NE(own.Drain().find(c.Sequence), std::string::npos);
    // Ends this case's session while its pseudo-terminal still exists; the next round starts on a
    // new one.
    RestoreTerminal();
    Screen.Shape = CursorShape::Underline;
  }
}

TEST_F(TerminalTest, RestoreGivesBackModesShapeAndTheLastScreen) {
  // Taken before Start, which switches the modes off.
  const termios before = terminal.Modes();
  ASSERT_TRUE(terminal.Start("xterm-256color"));
  EXPECT_NE(ActiveKeySource(), nullptr) << "the terminal delivers the keys";
  EXPECT_EQ(terminal.Modes().c_lflag & Interactive, 0u);  // raw while running
  Screen.Shape = CursorShape::Hidden;  // as while a key is awaited
  ShowForOneKey();
  // No key is awaited after this text, so only RestoreTerminal can bring it out. ShowForOneKey has
  // already drained everything earlier.
  MoveCursor(1, 25);
  WriteText("written after the last key");
  RestoreTerminal();
  const std::string output = terminal.Drain();
  EXPECT_NE(output.find("written after the last key"), std::string::npos);
  EXPECT_NE(output.find("\x1b[?25h"), std::string::npos);  // cursor visible
  EXPECT_NE(output.find("\x1b[2 q"), std::string::npos);   // shape reset (Se)
  EXPECT_EQ(output.substr(output.size() - 2), "\r\n");     // the prompt goes below the screen
  EXPECT_EQ(terminal.Modes().c_lflag & Interactive, before.c_lflag & Interactive);
  EXPECT_FALSE(TerminalActive());
  EXPECT_EQ(ActiveKeySource(), nullptr);
  RestoreTerminal();  // a second call does nothing
  EXPECT_EQ(terminal.Drain(), "");
}

// A program that chose where to end gets the cursor there, and no line
// break scrolls its screen; a signal ends at the same place.
TEST_F(TerminalTest, LeavesTheCursorWhereTheProgramChose) {
  ASSERT_TRUE(terminal.Start("xterm-256color"));
  ShowForOneKey();
  LeaveCursorAt(3, 5);
  RestoreTerminal();
  const std::string output = terminal.Drain();
  // LeaveCursorAt takes the column first, the escape sequence the row: (3, 5) becomes "5;3", six
  // bytes with the escape, bracket and H.
  EXPECT_EQ(output.substr(output.size() - 6), "\x1b[5;3H") << output;
  EXPECT_EQ(output.find("\r\n"), std::string::npos);

  // The child writes to the same pseudo-terminal, so the parent can drain its last output
  // afterwards.
  EXPECT_EXIT(
      {
        terminal.Start("xterm-256color");
        ShowForOneKey();
        LeaveCursorAt(1, 19);
        raise(SIGTERM);
      },
      testing::ExitedWithCode(128 + SIGTERM), "");
  const std::string signalled = terminal.Drain();
  // Row 19 has two digits, hence seven bytes.
  EXPECT_EQ(signalled.substr(signalled.size() - 7), "\x1b[19;1H") << signalled;
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeAndDropsKeysUntilEnlarged) {
  PseudoTerminal small(60, 20);
  ASSERT_TRUE(small.Start("xterm-256color"));
  WriteText("the screen");
  small.Resize(70, 20);
  EXPECT_FALSE(KeyAvailable());  // takes the resize
  EXPECT_NE(small.Drain().find("Please enlarge the terminal to 80x25 (now 70x20)"), std::string::npos);
  // This key arrives while the terminal is still too small. Were it kept, the read after enlarging
  // would return 'x' instead of 'y'.
  small.Send("x");
  EXPECT_FALSE(KeyAvailable());
  small.Resize(100, 30);
  small.Send("y");
  EXPECT_EQ(ReadKeyboard(), 'y');
  // The text was written while the terminal was too small; it must appear now without being
  // written again.
  EXPECT_NE(small.Drain().find("the screen"), std::string::npos);
}

class TerminalSignalTest : public TerminalTest, public testing::WithParamInterface<int> {};

TEST_P(TerminalSignalTest, EndsWithTheTerminalRestored) {
  const int signal = GetParam();
  const termios before = terminal.Modes();
  // The exit status follows the shell's convention, 128 plus the signal number: 130 for SIGINT,
  // 143 for SIGTERM.
  EXPECT_EXIT(
      {
        terminal.Start("xterm-256color");
        ShowForOneKey();
        raise(signal);
      },
      testing::ExitedWithCode(128 + signal), "");
  const std::string output = terminal.Drain();
  EXPECT_NE(output.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(output.find("\x1b[2 q"), std::string::npos);
  EXPECT_EQ(terminal.Modes().c_lflag & Interactive, before.c_lflag & Interactive);
}

INSTANTIATE_TEST_SUITE_P(EndSignals, TerminalSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST_F(TerminalTest, LostTerminalEndsTheProgramInsteadOfSpinning) {
  // The pseudo-terminal is made inside the child, so closing its master end leaves the fixture's
  // own alone. With no key queued, the read can only end through the hang-up.
  EXPECT_EXIT(
      {
        PseudoTerminal gone;
        gone.Start("xterm-256color");
        gone.CloseMaster();
        ReadKeyboard();
      },
      testing::ExitedWithCode(128 + SIGHUP), "");
}

}  // namespace
