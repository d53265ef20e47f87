// Row 25: the status line with its messages and the yes/no question.
#pragma once

#include "platform/screen.h"
#include "platform/text_type.h"

extern const Text PressAnyKeyHint;  // "  Press any key to continue..."
extern const Text YesNoSuffix;      // " (Y/N)"

// The texts are screen texts, so that a file's name with characters code
// page 437 lacks shows them (platform/file_name_text.h); a plain text
// converts.
void ShowStatusLine(const ScreenText& left, const ScreenText& centre, const ScreenText& right);
void ClearStatusLine();
void ShowMessage(const ScreenText& text);
void ShowPressAnyKey(const ScreenText& text);
bool AskYesNo(int x, int y, const ScreenText& question);
