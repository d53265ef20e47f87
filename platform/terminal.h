// The real-terminal back-end (ncursesw): shows the screen in memory in the
// user's terminal and turns what the terminal sends into PC key codes.
#pragma once

// Takes over the terminal: keys and screen go through it from now on. Signals
// that end the program (SIGINT, SIGTERM, SIGHUP) restore the terminal first.
void StartTerminal();

// True between StartTerminal and RestoreTerminal.
bool TerminalActive();

// Gives the terminal back in the state it was found in (modes, cursor shape
// and visibility) and leaves the last screen visible on it. Safe to call more
// than once, and when the terminal was never started.
void RestoreTerminal();

// Shows the screen in memory, then blocks until the terminal delivers at
// least one key and queues its codes (platform/keyboard.h).
void TerminalWaitForKeys();

// Queues the codes of any keys the terminal has already delivered, without
// waiting.
void TerminalPollKeys();
