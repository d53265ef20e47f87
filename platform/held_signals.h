// The signals that end a program, held back while a file is written: a
// save that has begun is finished (or undone) before such a signal acts.
#pragma once

#include <signal.h>

// The catchable signals that end a run: the screen programs restore the
// terminal on each of them (platform/terminal.h).
inline constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
inline constexpr int EndSignalCount = sizeof EndSignals / sizeof EndSignals[0];

// What HoldEndSignals changed, to be put back by ReleaseEndSignals.
struct SignalHold {
  sigset_t PreviousMask;
  struct sigaction PreviousFileSizeAction;
  bool Held = false;
};

// Blocks the end signals, so that one that comes meanwhile waits, and
// ignores SIGXFSZ, so that a write beyond the file-size limit fails with
// EFBIG like a full disk instead of ending the program. Holds nest: each
// release puts back what its own hold found.
void HoldEndSignals(SignalHold& hold);
// Puts back the signal mask and the SIGXFSZ action; a signal that waited is
// delivered now.
void ReleaseEndSignals(SignalHold& hold);

// A hold for the lifetime of the object.
class EndSignalsHeld {
 public:
  EndSignalsHeld() { HoldEndSignals(hold_); }
  ~EndSignalsHeld() { ReleaseEndSignals(hold_); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  SignalHold hold_;
};
