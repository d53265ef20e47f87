// Code page 437, the character set of the PC's text screen: every byte of a
// text has a glyph, control codes included.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character of a byte's glyph (0x1B is U+2190 "←"); 0x00 has no
// glyph and gives U+0000.
char32_t Cp437Character(std::uint8_t byte);

// What the screen shows for a byte: its glyph, and a blank for 0x00. Never a
// control character, so nothing written to the screen can act on a terminal.
char32_t GlyphOf(std::uint8_t byte);

// The byte whose glyph is `character` ("é" gives 0x82); false when code page
// 437 lacks the character.
bool Cp437ByteOf(char32_t character, std::uint8_t& byte);

// One character in UTF-8 (up to U+10FFFF).
std::string Utf8Of(char32_t character);

// The glyphs the screen shows for the bytes of a text (GlyphOf), in UTF-8.
std::string CodePage437ToUtf8(const std::string& text);

// The reverse: each character of UTF-8 `text` becomes the byte whose glyph it
// is (Cp437ByteOf). False at the first character that code page 437 cannot
// hold, or at bytes that are not UTF-8, with that character (U+FFFD for
// broken UTF-8) in `unknown`; `bytes` then holds what came before it.
bool Utf8ToCodePage437(const std::string& text, std::string& bytes, char32_t& unknown);

// The same, for a text that must be taken whatever it holds (a user's name
// from the password database): a character code page 437 lacks, and each
// broken UTF-8 sequence, becomes '?'. Cut to 255 characters.
std::string Utf8ToCodePage437Lossy(const std::string& text);

// True when `text` is well-formed UTF-8 without control characters (C0, DEL
// and C1): text that can be shown as the characters it encodes.
bool IsPlainUtf8(const std::string& text);

// The characters of well-formed UTF-8 `text` (U+FFFD for a broken sequence).
std::u32string Utf8Characters(const std::string& text);
