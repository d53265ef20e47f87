// The PC keyboard as the system sees it: a character code per key, or 0
// followed by the key's scan code. Back-ends queue the codes of the keys they
// receive; the system reads them one code at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

enum class ConsoleBackend : std::uint8_t {
  Scripted,  // keys come from a queue that a test fills; running out fails at once
  Terminal,  // keys come from the user's terminal (platform/terminal.h)
};

extern ConsoleBackend ActiveBackend;

// Empty queue, scripted back-end.
void ResetKeyboard();

void QueueCharacterKey(std::uint8_t charCode);  // a character key: its code
void QueueExtendedKey(std::uint8_t scanCode);   // an extended key: 0, then its scan code
int QueuedCodes();

// True when a code can be read without waiting (the keyboard status).
bool KeyAvailable();

// Blocking read of one code. With the terminal back-end an empty queue shows
// the screen and waits for the terminal; with the scripted back-end an empty
// queue ends the process with a report of the screen (a test that runs out
// of keys fails instead of hanging).
std::uint8_t ReadKeyboard();

// For tests: when Enabled, the screen as it stood when each key was taken
// (one entry per key, not per code), so a script can check what the user saw
// at every key wait.
struct KeyWaitCapture {
  bool Enabled = false;
  std::vector<ScreenState> Screens;
  // When set, called as each key is taken, so a test can change the screen
  // between two keys (for instance to see which cells a key rewrites).
  void (*AtKey)() = nullptr;
};
extern KeyWaitCapture KeyWaitScreens;

// Exit status of a scripted run that ran out of keys.
constexpr int KeyScriptExhausted = 86;
