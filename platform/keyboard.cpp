#include "platform/keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/screen.h"
#include "platform/terminal.h"

ConsoleBackend ActiveBackend = ConsoleBackend::Scripted;
KeyWaitCapture KeyWaitScreens;

namespace {

std::deque<std::uint8_t> Codes;
bool ScanCodeFollows = false;  // the last code read was the 0 of an extended key

[[noreturn]] void FailScriptExhausted() {
  std::fprintf(stderr, "key script ran out; the screen was:\n");
  for (int row = 1; row <= ScreenRows; ++row) {
    std::fprintf(stderr, "%2d|%s|\n", row, ScreenRowText(row).c_str());
  }
  std::fflush(stderr);
  std::_Exit(KeyScriptExhausted);
}

}  // namespace

void ResetKeyboard() {
  Codes.clear();
  ScanCodeFollows = false;
  KeyWaitScreens = KeyWaitCapture{};
  ActiveBackend = ConsoleBackend::Scripted;
}

void QueueCharacterKey(std::uint8_t charCode) { Codes.push_back(charCode); }

void QueueExtendedKey(std::uint8_t scanCode) {
  Codes.push_back(0);
  Codes.push_back(scanCode);
}

int QueuedCodes() { return static_cast<int>(Codes.size()); }

bool KeyAvailable() {
  if (Codes.empty() && ActiveBackend == ConsoleBackend::Terminal) TerminalPollKeys();
  return !Codes.empty();
}

std::uint8_t ReadKeyboard() {
  while (Codes.empty()) {
    if (ActiveBackend == ConsoleBackend::Scripted) FailScriptExhausted();
    TerminalWaitForKeys();
  }
  const std::uint8_t code = Codes.front();
  Codes.pop_front();
  if (KeyWaitScreens.Enabled && !ScanCodeFollows) KeyWaitScreens.Screens.push_back(Screen);
  if (KeyWaitScreens.AtKey != nullptr && !ScanCodeFollows) KeyWaitScreens.AtKey();
  ScanCodeFollows = !ScanCodeFollows && code == 0;
  return code;
}
