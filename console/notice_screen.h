// Notices too long for the status line: what a start found and did to the
// files (a migration finished), or why an editing session ends. The text
// stands on the cleared screen, broken between words at 80 columns, with a
// blank row between paragraphs; row 25 holds the status line.
#pragma once

#include <vector>

#include "platform/text_type.h"

// Clears the screen and writes the paragraphs from row 1; answers the row
// after the last one.
int WriteNotice(const std::vector<Text>& paragraphs);

// WriteNotice, then `status` with the press-any-key hint, and the screen
// cleared again after the key (left in LastKey).
void ShowNotice(const std::vector<Text>& paragraphs, const Text& status);
