#include "platform/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/held_signals.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/terminal_keys.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // tputs; its capability macros are not used here

namespace {

constexpr int SignalCount = EndSignalCount;
constexpr int EscapeDelayMilliseconds = 25;

struct TerminalState {
  SCREEN* Session = nullptr;
  int OutputDescriptor = -1;
  bool Utf8 = true;               // the locale lets ncursesw write UTF-8
  std::string UnderlineSequence;  // DECSCUSR through Ss; empty when the terminal lacks it
  std::string BlockSequence;
  bool ShapeShown = false;        // ShownShape went out to the terminal
  CursorShape ShownShape = CursorShape::Underline;
  std::string LeaveSequence;      // written after endwin
  int EndColumn = 0;              // where LeaveCursorAt put the end; row 0: below the screen
  int EndRow = 0;
  struct sigaction PreviousActions[SignalCount];
};

TerminalState Terminal;

// What the signal handler needs, in storage it can use without allocating.
char SignalSequence[1024];
std::size_t SignalSequenceLength = 0;
struct termios ShellModes;
bool HaveShellModes = false;
volatile sig_atomic_t SignalRestoreArmed = 0;
EndSignalHook EndHook = nullptr;
char EndMessage[1024];

void WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void WriteOut(const std::string& bytes) {
  WriteAll(Terminal.OutputDescriptor, bytes.data(), bytes.size());
}

// What the program does before it ends on `number`, with the line it has to
// say afterwards; its length.
std::size_t RunEndHook(int number) {
  return EndHook == nullptr ? 0 : std::min(EndHook(number, EndMessage, sizeof EndMessage), sizeof EndMessage);
}

extern "C" void EndOnSignal(int number) {
  const std::size_t message = RunEndHook(number);
  const int output = Terminal.OutputDescriptor;
  if (SignalRestoreArmed) {
    WriteAll(output, SignalSequence, SignalSequenceLength);
    if (HaveShellModes) tcsetattr(output, TCSANOW, &ShellModes);
  }
  if (output >= 0) WriteAll(output, EndMessage, message);
  _exit(128 + number);
}


bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// ncursesw writes wide characters in the locale's encoding. Only the
// character type is taken from the environment: number formats stay "C".
bool ChooseUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && CodesetIsUtf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && CodesetIsUtf8()) return true;
  }
  std::setlocale(LC_CTYPE, "");
  return false;
}

char* CapabilityPointer(const char* name) {
  char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string Capability(const char* name) {
  const char* value = CapabilityPointer(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string* Collected = nullptr;
int CollectByte(int byte) {
  Collected->push_back(static_cast<char>(byte));
  return byte;
}

// A capability string as it goes to the terminal (padding applied).
std::string Expanded(const std::string& capability) {
  std::string bytes;
  if (capability.empty()) return bytes;
  Collected = &bytes;
  tputs(capability.c_str(), 1, CollectByte);
  Collected = nullptr;
  return bytes;
}

std::string WithParameter(const std::string& capability, int value) {
  return capability.empty() ? std::string() : Expanded(tiparm(capability.c_str(), value));
}

void TeachAlternateKeys() {
  for (const KeySequence& key : AlternateKeySequences()) define_key(key.Sequence.c_str(), key.KeyCode);
  for (const KeyCapability& key : ExtendedKeyCapabilities()) {
    const std::string sequence = Capability(key.Name);
    if (!sequence.empty()) define_key(sequence.c_str(), key.KeyCode);
  }
}

// Terminals such as xterm give full-screen programs a screen of their own,
// whose contents vanish when the program ends. ncurses has already asked for
// it; we leave it again at once and blank the two sequences, so the run draws
// on the normal screen and its last screen stays visible.
void StayOnNormalScreen() {
  char* enter = CapabilityPointer("smcup");
  char* leave = CapabilityPointer("rmcup");
  if (enter != nullptr && enter[0] != '\0') {
    wrefresh(stdscr);  // sends the request that is still waiting in ncurses' buffer
    WriteOut(Expanded(leave == nullptr ? "" : leave));
    clearok(curscr, TRUE);  // the normal screen still holds the shell's lines
  }
  if (enter != nullptr) enter[0] = '\0';
  if (leave != nullptr) leave[0] = '\0';
}

void ReadCursorShapes() {
  const std::string select = Capability("Ss");
  Terminal.UnderlineSequence = WithParameter(select, 4);  // steady underline
  Terminal.BlockSequence = WithParameter(select, 2);      // steady block
}

// Where the shell's prompt appears after the run: on the line below the 25
// rows (scrolling when the terminal has no more), or at the cell the program
// chose with LeaveCursorAt, which scrolls nothing.
std::string EndPosition() {
  const std::string move = Capability("cup");
  if (Terminal.EndRow == 0) {
    return (move.empty() ? std::string() : Expanded(tiparm(move.c_str(), ScreenRows - 1, 0))) + "\r\n";
  }
  if (move.empty()) return std::string();
  return Expanded(tiparm(move.c_str(), Terminal.EndRow - 1, Terminal.EndColumn - 1));
}

void PrepareLeaveSequences() {
  const std::string shapeReset = Terminal.UnderlineSequence.empty() ? "" : Expanded(Capability("Se"));
  const std::string metaOn = Capability("rmm").empty() ? "" : Expanded(Capability("smm"));
  Terminal.LeaveSequence = shapeReset + metaOn + EndPosition();
  // On a signal the modes are not ncurses' to restore: reset what it set.
  const std::string signalSequence = Expanded(Capability("sgr0")) + Expanded(Capability("rmkx")) +
                                     Expanded(Capability("cnorm")) + Terminal.LeaveSequence;
  SignalSequenceLength = std::min(signalSequence.size(), sizeof SignalSequence);
  std::memcpy(SignalSequence, signalSequence.data(), SignalSequenceLength);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  for (int number : EndSignals) sigaddset(&action.sa_mask, number);
  for (int i = 0; i < SignalCount; ++i) sigaction(EndSignals[i], &action, nullptr);
  SignalRestoreArmed = 1;
}

void RestoreSignalHandlers() {
  SignalRestoreArmed = 0;
  for (int i = 0; i < SignalCount; ++i) sigaction(EndSignals[i], &Terminal.PreviousActions[i], nullptr);
}

bool ScreenFits() {
  int height, width;
  getmaxyx(stdscr, height, width);
  return height >= ScreenRows && width >= ScreenColumns;
}

// Without a UTF-8 locale only ASCII can be written safely.
wchar_t DisplayedCharacter(std::uint8_t byte) {
  if (Terminal.Utf8) return static_cast<wchar_t>(GlyphOf(byte));
  if (byte == 0) return L' ';
  return byte >= 0x20 && byte < 0x7F ? static_cast<wchar_t>(byte) : L'?';
}

void ShowCursorShape(CursorShape shape) {
  if (shape == CursorShape::Hidden) {
    curs_set(0);
    return;
  }
  if (Terminal.UnderlineSequence.empty()) {
    if (shape == CursorShape::Underline || curs_set(2) == ERR) curs_set(1);
    return;
  }
  curs_set(1);
  if (Terminal.ShapeShown && Terminal.ShownShape == shape) return;
  WriteOut(shape == CursorShape::Block ? Terminal.BlockSequence : Terminal.UnderlineSequence);
  Terminal.ShownShape = shape;
  Terminal.ShapeShown = true;
}

// Draws the 80x25 cells (as many as the terminal holds) and places the
// cursor. They cover the size notice; the rest of a larger terminal stays
// blank.
void ShowGrid() {
  int height, width;
  getmaxyx(stdscr, height, width);
  const int shown = std::min(width, ScreenColumns);
  for (int row = 0; row < std::min(height, ScreenRows); ++row) {
    for (int column = 0; column < shown; ++column) {
      wchar_t text[4] = {DisplayedCharacter(Screen.Cells[row][column]), L'\0', L'\0', L'\0'};
      const ForeignGlyph& foreign = Screen.Foreign[row][column];
      const bool showsForeign = Terminal.Utf8 && foreign.Base != 0 && foreign.Base != WideTail;
      if (showsForeign) {
        text[0] = static_cast<wchar_t>(foreign.Base);
        text[1] = static_cast<wchar_t>(foreign.Marks[0]);
        text[2] = static_cast<wchar_t>(foreign.Marks[1]);
      }
      cchar_t cell;
      setcchar(&cell, text, A_NORMAL, 0, nullptr);
      mvwadd_wch(stdscr, row, column, &cell);  // the bottom right cell reports ERR, yet is set
      // A wide character covers the next column, which holds its second half.
      if (showsForeign && column + 1 < shown && Screen.Foreign[row][column + 1].Base == WideTail) ++column;
    }
  }
  wmove(stdscr, std::min(Screen.CursorY, height) - 1, std::min(Screen.CursorX, width) - 1);
}

void ShowSizeNotice() {
  int height, width;
  getmaxyx(stdscr, height, width);
  char notice[100];
  std::snprintf(notice, sizeof notice, "Please enlarge the terminal to %dx%d (now %dx%d)", ScreenColumns,
                ScreenRows, width, height);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, notice, width);
  curs_set(0);
  wrefresh(stdscr);
}

void ShowScreen() {
  if (!ScreenFits()) {
    ShowSizeNotice();
    return;
  }
  ShowGrid();
  ShowCursorShape(Screen.Shape);
  wrefresh(stdscr);
}

bool ReadInput(TerminalInput& input, bool wait) {
  wtimeout(stdscr, wait ? -1 : 0);
  wint_t value;
  const int result = wget_wch(stdscr, &value);
  if (result == ERR) return false;
  input = {result == KEY_CODE_YES, static_cast<std::uint32_t>(value)};
  return true;
}

void Deliver(PcKey key) { DeliverKey(key.CharCode, key.ScanCode); }

constexpr PcKey EscapeKey = {27, 0};

// Turns one read into keys. A resize redraws. ESC followed at once by a
// letter, a digit, '-', '=' or '+' is an Alt key; ncurses hands over ESC alone
// when nothing followed within the escape delay. True when a key went to
// the keyboard.
bool TakeInput(TerminalInput input) {
  bool delivered = false;
  for (;;) {
    if (input.IsKeyCode && input.Value == KEY_RESIZE) {
      clearok(curscr, TRUE);  // the terminal may have moved its old contents about
      ShowScreen();
      return delivered;
    }
    if (!ScreenFits()) return delivered;  // keys typed while the notice shows are dropped
    PcKey key;
    if (!IsEscape(input)) {
      if (!PcKeyOf(input, key)) return delivered;
      Deliver(key);
      return true;
    }
    TerminalInput next;
    if (!ReadInput(next, false)) {
      Deliver(EscapeKey);
      return true;
    }
    if (AltKeyOf(next, key)) {
      Deliver(key);
      return true;
    }
    Deliver(EscapeKey);
    delivered = true;
    input = next;
  }
}

// Ends the program as a hang-up does, with the terminal restored.
[[noreturn]] void EndOnHangUp() {
  const std::size_t message = RunEndHook(SIGHUP);
  const int output = Terminal.OutputDescriptor;
  RestoreTerminal();
  WriteAll(output, EndMessage, message);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(128 + SIGHUP);
}

void WaitForKeys() {
  ShowScreen();
  for (bool delivered = false; !delivered;) {
    TerminalInput input;
    errno = 0;
    if (ReadInput(input, true)) {
      delivered = TakeInput(input);
    } else if (errno != EINTR) {
      EndOnHangUp();  // the terminal is gone (end of input)
    }
  }
}

void PollKeys() {
  TerminalInput input;
  while (ReadInput(input, false)) TakeInput(input);
}

// The keyboard's key source while the terminal is ours.
void FetchKeys(bool wait) {
  if (!TerminalActive()) return;
  if (wait) {
    WaitForKeys();
  } else {
    PollKeys();
  }
}

}  // namespace

bool StartTerminalOn(std::FILE* input, std::FILE* output, const char* type) {
  if (TerminalActive()) return true;
  for (int i = 0; i < SignalCount; ++i) sigaction(EndSignals[i], nullptr, &Terminal.PreviousActions[i]);
  Terminal.Utf8 = ChooseUtf8Locale();
  const int descriptor = fileno(output);
  HaveShellModes = tcgetattr(descriptor, &ShellModes) == 0;
  SCREEN* session = newterm(type, output, input);
  if (session == nullptr) return false;
  Terminal.Session = session;
  Terminal.OutputDescriptor = descriptor;
  set_escdelay(EscapeDelayMilliseconds);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, FALSE);  // xterm then sends Alt-q as ESC q, not as an 8-bit character
  typeahead(-1);        // always finish drawing, even with keys waiting
  TeachAlternateKeys();
  StayOnNormalScreen();
  ReadCursorShapes();
  PrepareLeaveSequences();
  InstallSignalHandlers();
  SetKeySource(FetchKeys);
  return true;
}

void SetEndSignalHook(EndSignalHook hook) { EndHook = hook; }

bool StandardStreamsAreTerminals() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void StartTerminal() {
  const char* type = std::getenv("TERM");
  if (StartTerminalOn(stdin, stdout, type)) return;
  std::fprintf(stderr, "Cannot use the terminal (TERM=%s).\n", type == nullptr ? "" : type);
  std::fflush(stderr);
  std::_Exit(1);
}

bool TerminalActive() { return Terminal.Session != nullptr; }

void LeaveCursorAt(int column, int row) {
  if (!TerminalActive()) return;
  Terminal.EndColumn = std::clamp(column, 1, ScreenColumns);
  Terminal.EndRow = std::clamp(row, 1, ScreenRows);
  SignalRestoreArmed = 0;  // a signal meanwhile would find the sequence half written
  PrepareLeaveSequences();
  SignalRestoreArmed = 1;
}

void RestoreTerminal() {
  if (!TerminalActive()) return;
  ShowGrid();  // what the program wrote after its last key wait
  curs_set(1);
  wrefresh(stdscr);
  endwin();  // modes, keypad, cursor visibility
  WriteOut(Terminal.LeaveSequence);
  delscreen(Terminal.Session);
  RestoreSignalHandlers();
  Terminal = TerminalState{};
  SetKeySource(nullptr);
}
