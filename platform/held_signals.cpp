/*
 * The hold masks the end signals first and ignores SIGXFSZ second; the release undoes both in
 * reverse order.
 */
#include "platform/held_signals.h"

void HoldEndSignals(SignalHold& hold) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int number : EndSignals) sigaddset(&blocked, number);
  pthread_sigmask(SIG_BLOCK, &blocked, &hold.PreviousMask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &hold.PreviousFileSizeAction);
  hold.Held = true;
}

void ReleaseEndSignals(SignalHold& hold) {
  if (!hold.Held) return;
  hold.Held = false;
  sigaction(SIGXFSZ, &hold.PreviousFileSizeAction, nullptr);
  // Last, because a signal that waited may end the process during this call.
  pthread_sigmask(SIG_SETMASK, &hold.PreviousMask, nullptr);
}
