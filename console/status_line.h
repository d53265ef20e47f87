// Row 25: the status line with its messages and the yes/no question.
#pragma once

#include "platform/text_type.h"

extern const Text PressAnyKeyHint;  // "  Press any key to continue..."
extern const Text YesNoSuffix;      // " (Y/N)"

void ShowStatusLine(const Text& left, const Text& centre, const Text& right);
void ClearStatusLine();
void ShowMessage(const Text& text);
void ShowPressAnyKey(const Text& text);
bool AskYesNo(int x, int y, const Text& question);
