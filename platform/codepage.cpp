/*
 * Converts single bytes between code page 437 and Unicode, and whole texts between code page 437
 * and UTF-8. Byte to character is a table lookup; character to byte searches the same tables
 * through Cp437Character, so the two directions cannot disagree. Reading UTF-8 goes through one
 * decoder, NextCharacter, which moves the position on by at least one byte a call, so the loops
 * over a text end on broken input too. Nothing is remembered between calls.
 */
#include "platform/codepage.h"

#include "platform/text_type.h"

namespace {

// Bytes 0x00 to 0x1F and 0x7F show as the PC's symbols; 0x20 to 0x7E are
// ASCII.
constexpr char32_t LowGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

constexpr char32_t DeleteGlyph = 0x2302;  // 0x7F

// Indexed by the byte less 0x80. A character may stand in the tables only once: Cp437ByteOf stops
// at the first match, so a second byte with the same glyph would not convert back to itself.
constexpr char32_t HighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

}  // namespace

char32_t Cp437Character(std::uint8_t byte) {
  if (byte < 0x20) return LowGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return DeleteGlyph;
  return HighGlyphs[byte - 0x80];
}

char32_t GlyphOf(std::uint8_t byte) { return byte == 0 ? U' ' : Cp437Character(byte); }

// On false `byte` keeps the value the caller gave it. U+00E9 is entry 2 of HighGlyphs, so the
// search stops at code 0x82.
bool Cp437ByteOf(char32_t character, std::uint8_t& byte) {
  // In this range byte and character are the same number. U+007F is left out because byte 0x7F
  // shows as U+2302; it then finds no match in the search and is refused, as control characters
  // such as U+0009 are.
  if (character >= 0x20 && character < 0x7F) {
    byte = static_cast<std::uint8_t>(character);
    return true;
  }
  // Without this test the search would succeed at code 0, since the first entry of LowGlyphs is 0.
  if (character == 0) return false;  // no glyph of its own: 0x00 shows as a blank
  for (int code = 0; code < 256; ++code) {
    if (Cp437Character(static_cast<std::uint8_t>(code)) == character) {
      byte = static_cast<std::uint8_t>(code);
      return true;
    }
  }
  return false;
}

namespace {

// The character that starts at text[at], advancing `at` past it; U+FFFD,
// with `broken` set, for a sequence that is not well-formed UTF-8 (overlong
// forms and surrogates included).
char32_t NextCharacter(const std::string& text, std::size_t& at, bool& broken) {
  constexpr char32_t Replacement = 0xFFFD;
  // Broken until proven otherwise, so each early return below reports a bad sequence without
  // setting the flag itself.
  broken = true;
  // Needs `at` below the size of the text. The lead byte is consumed even when it proves bad,
  // which keeps the callers' loops moving.
  const unsigned char lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) {
    broken = false;
    return lead;
  }
  int extra = 0;
  char32_t c = 0;
  char32_t smallest = 0;
  // The high bits of the lead byte give the number of bytes that follow, and `smallest` is the
  // lowest value that needs that length. 0xC0 0xAF decodes to 0x2F, below 0x80, and so is refused
  // as overlong.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, smallest = 0x10000;
  } else {
    return Replacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size()) return Replacement;
    const unsigned char next = static_cast<unsigned char>(text[at]);
    // The byte that breaks a sequence is not consumed, so it starts the next character: 0xC3
    // followed by 'a' gives U+FFFD and then 'a'.
    if ((next & 0xC0) != 0x80) return Replacement;
    // Each following byte adds six bits: for 0xC3 0xA9 the lead leaves 3, and 3 << 6 | 0x29 is
    // 0xE9.
    c = (c << 6) | (next & 0x3F);
    ++at;
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Replacement;
  broken = false;
  return c;
}

char32_t NextCharacter(const std::string& text, std::size_t& at) {
  bool broken = false;
  return NextCharacter(text, at, broken);
}

}  // namespace

// The value is not checked, so a surrogate would be encoded as it stands. U+20AC takes the
// three-byte branch and gives 0xE2 0x82 0xAC.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string CodePage437ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char byte : text) {
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);  // ASCII stands for itself
    } else {
      // GlyphOf turns 0x00 into a blank, so that byte comes back from Utf8ToCodePage437 as 0x20.
      out += Utf8Of(GlyphOf(byte));
    }
  }
  return out;
}

bool Utf8ToCodePage437(const std::string& text, std::string& bytes, char32_t& unknown) {
  bytes.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t c = NextCharacter(text, at);
    std::uint8_t byte = 0;
    // A U+FFFD that the text really holds is refused just like a broken sequence. `unknown` is
    // written only on failure.
    if (c == 0xFFFD || !Cp437ByteOf(c, byte)) {
      unknown = c;
      return false;
    }
    bytes += static_cast<char>(byte);
  }
  return true;
}

std::string Utf8ToCodePage437Lossy(const std::string& text) {
  std::string bytes;
  std::size_t at = 0;
  // The limit counts result bytes, one for each character read, so the cut never splits a UTF-8
  // sequence.
  while (at < text.size() && bytes.size() < MaxTextLength) {
    std::uint8_t byte = '?';
    if (!Cp437ByteOf(NextCharacter(text, at), byte)) byte = '?';
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

bool IsPlainUtf8(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    bool broken = false;
    const char32_t c = NextCharacter(text, at, broken);
    // The flag, not the value U+FFFD, marks bad input, because a text may properly contain U+FFFD.
    if (broken || c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  }
  return true;
}

std::u32string Utf8Characters(const std::string& text) {
  std::u32string characters;
  std::size_t at = 0;
  while (at < text.size()) characters += NextCharacter(text, at);
  return characters;
}
