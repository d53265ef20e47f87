// The PC keyboard as the system sees it: a character code per key, or 0
// followed by the key's scan code. Keys wait in a queue; the system reads
// them one code at a time. Where they come from is not the keyboard's
// concern: a test queues them itself, a back-end delivers them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen.h"

// Empty queue, no key source.
void ResetKeyboard();

// The one entry through which keys arrive: a character key (charCode not 0)
// or an extended key (charCode 0 and its scan code), queued as the codes the
// system reads.
void DeliverKey(std::uint8_t charCode, std::uint8_t scanCode);

void QueueCharacterKey(std::uint8_t charCode);  // DeliverKey(charCode, 0)
void QueueExtendedKey(std::uint8_t scanCode);   // DeliverKey(0, scanCode)
int QueuedCodes();

// Asked for more keys when the queue is empty. With `wait` it blocks until
// it has delivered at least one key; without, it delivers the keys that are
// already there and returns at once.
using KeySource = void (*)(bool wait);

// The source of further keys; nullptr (the start, and after ResetKeyboard)
// means the queue is all there is.
void SetKeySource(KeySource source);
KeySource ActiveKeySource();

// True when a code can be read without waiting (the keyboard status).
bool KeyAvailable();

// Blocking read of one code. An empty queue asks the key source to wait for
// more; without a source it ends the process with a report of the screen (a
// test that runs out of keys fails instead of hanging).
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
