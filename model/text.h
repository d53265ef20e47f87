// Pure functions on texts with which every screen line is laid out. Results
// are cut to 255 characters; a blank is the space character only.
#pragma once

#include <cstdint>

#include "platform/text_type.h"

// a..z become A..Z; nothing else changes.
inline char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
Text UpperCase(Text text);
Text TrimLeft(Text text);
Text TrimRight(Text text);
Text Trim(Text text);
Text RepeatText(const Text& text, int count);  // empty for count <= 0
Text Spaces(int count);
Text Dots(int count);
Text PadLeft(const Text& text, int width, char fill);   // never shortens
Text PadRight(const Text& text, int width, char fill);  // never shortens

// The count and the noun that goes with it: "1 leaf", "3 leaves".
std::string Plural(std::int64_t count, const char* one, const char* many);
