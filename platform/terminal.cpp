// PLACEHOLDER: replaced by the ncursesw back-end.
#include "platform/terminal.h"
void StartTerminal() {}
bool TerminalActive() { return false; }
void RestoreTerminal() {}
void TerminalWaitForKeys() {}
void TerminalPollKeys() {}
