// Texts between the outline's UTF-8 and the files' code page 437. Each byte
// stands for the glyph the screen shows for it (0x82 is "é", 0x01 is "☺"), so
// control bytes are printable characters in YAML; 0x00, which has no glyph,
// is the character U+0000 (written "\0" in a quoted YAML string).
#pragma once

#include <string>

std::string OutlineTextOf(const std::string& bytes);

// False when a character has no byte in code page 437; `problem` then says
// which ("character U+4E2D '中'"). `bytes` holds what came before it.
bool StoredTextOf(const std::string& text, std::string& bytes, std::string& problem);

// A stored text in single quotes for messages: "'Cost'".
std::string QuotedText(const std::string& bytes);

// Bytes as hexadecimal pairs separated by blanks: "05 05 50 72".
std::string HexOf(const std::string& bytes);
// The reverse; false unless `text` is such pairs (blanks between them free).
bool BytesOfHex(const std::string& text, std::string& bytes);
