/*
 * Holds the one queue of key codes that deliveries fill and the reads empty. When it is empty, the
 * status check polls the source, while a read makes it wait or, without a source, prints the
 * screen and ends the process.
 */
#include "platform/keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/screen.h"

KeyWaitCapture KeyWaitScreens;

namespace {

std::deque<std::uint8_t> Codes;
KeySource Source = nullptr;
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
  Source = nullptr;
}

void DeliverKey(std::uint8_t charCode, std::uint8_t scanCode) {
  Codes.push_back(charCode);
  if (charCode == 0) Codes.push_back(scanCode);
}

void QueueCharacterKey(std::uint8_t charCode) { DeliverKey(charCode, 0); }

void QueueExtendedKey(std::uint8_t scanCode) { DeliverKey(0, scanCode); }

int QueuedCodes() { return static_cast<int>(Codes.size()); }

void SetKeySource(KeySource source) { Source = source; }

KeySource ActiveKeySource() { return Source; }

bool KeyAvailable() {
  if (Codes.empty() && Source != nullptr) Source(false);
  return !Codes.empty();
}

std::uint8_t ReadKeyboard() {
  // Asks again if the source returns without having queued a code.
  while (Codes.empty()) {
    if (Source == nullptr) FailScriptExhausted();
    Source(true);
  }
  const std::uint8_t code = Codes.front();
  Codes.pop_front();
  // Stored before AtKey runs, so the copy does not show what that function changes.
  if (KeyWaitScreens.Enabled && !ScanCodeFollows) KeyWaitScreens.Screens.push_back(Screen);
  if (KeyWaitScreens.AtKey != nullptr && !ScanCodeFollows) KeyWaitScreens.AtKey();
  // For 0 then 16, the 0 sets the flag and the 16 clears it; a scan code that is itself 0 clears
  // it too.
  ScanCodeFollows = !ScanCodeFollows && code == 0;
  return code;
}
