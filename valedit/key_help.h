// The key-help screen, shown at start-up and on Alt-K.
#pragma once

#include "platform/text_type.h"

constexpr int KeyHelpLineCount = 12;

// Line i (0 to 11) of the screen, 52 characters, blanks included; it stands
// on row 2i + 1.
Text KeyHelpLine(int index);

// Shows the screen, waits for a key (left in LastKey), clears the screen.
void ShowKeyHelp();
