// The real-terminal back-end (ncursesw): shows the screen in memory in the
// user's terminal and turns what the terminal sends into PC key codes.
#pragma once

#include <cstddef>
#include <cstdio>

// True when standard input and standard output are both terminals, as a run
// on the screen needs: with either in a pipe or a file the screen would go
// where nobody sees it, or the keys never come.
bool StandardStreamsAreTerminals();

// Takes over the user's terminal (standard input and output, TERM): keys and
// screen go through it from now on, the terminal being the keyboard's key
// source (platform/keyboard.h). Signals that end the program (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT; platform/held_signals.h) restore the terminal
// first and end with status 128 + the signal; so does the loss of the
// terminal, as SIGHUP. An unknown terminal type ends the program with a
// message and status 1.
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
// below it. The keyboard is left without a key source. Safe to call more
// than once, and when the terminal was never started.
void RestoreTerminal();

// As the key source: before it waits, the screen in memory is shown. While
// the terminal is smaller than the screen it shows a notice instead, and
// keys are dropped.

// What the program does when such a signal ends it, before the terminal is
// restored: it may write `room` bytes of a line into `message` and answers
// their number; the line goes to the terminal after it is restored. It runs
// in a signal handler: only what such a handler may use (write(2), open(2),
// no memory taken).
using EndSignalHook = std::size_t (*)(int signal, char* message, std::size_t room);
void SetEndSignalHook(EndSignalHook hook);
