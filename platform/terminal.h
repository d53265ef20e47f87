// The real-terminal back-end (ncursesw): shows the screen in memory in the
// user's terminal and turns what the terminal sends into PC key codes.
#pragma once

#include <cstdio>

// Takes over the user's terminal (standard input and output, TERM): keys and
// screen go through it from now on, and the keyboard's back-end becomes the
// terminal. Signals that end the program (SIGINT, SIGTERM, SIGHUP) restore
// the terminal first and end with status 128 + the signal. An unknown
// terminal type ends the program with a message and status 1.
void StartTerminal();

// The same on a given terminal of the given type (a TERM name); false, with
// nothing changed, when the type is unknown. Tests use it on a
// pseudo-terminal.
bool StartTerminalOn(std::FILE* input, std::FILE* output, const char* type);

// True between StartTerminal and RestoreTerminal.
bool TerminalActive();

// Where the cursor is left when the terminal is given back, also on an end
// signal: at (column, row) of the screen, so that nothing scrolls and the
// shell's prompt appears there. Without a call it is left on a fresh line
// below the 25 rows, which on a terminal of 25 rows scrolls row 1 away.
// Does nothing while the terminal is not active.
void LeaveCursorAt(int column, int row);

// Shows the screen in memory one last time and gives the terminal back in the
// state it was found in (modes, cursor shape and visibility), the last screen
// left visible with the cursor where LeaveCursorAt put it, or on the line
// below it. The keyboard goes back
// to the scripted back-end. Safe to call more than once, and when the
// terminal was never started.
void RestoreTerminal();

// Shows the screen in memory, then blocks until the terminal delivers at
// least one key and queues its codes (platform/keyboard.h). While the
// terminal is smaller than the screen it shows a notice instead, and keys
// are dropped.
void TerminalWaitForKeys();

// Queues the codes of any keys the terminal has already delivered, without
// waiting.
void TerminalPollKeys();
