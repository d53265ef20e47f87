/*
 * Converts stored bytes to UTF-8 and back, and to hexadecimal and back. Both text directions cut
 * their input at zero bytes, convert the pieces between them by code page and put the zeros back
 * unchanged, so a text may hold zeros anywhere. The two directions that can fail return false and
 * leave in `bytes` what was converted before the failure.
 */
#include "weights/outline_text.h"

#include <cstdio>

#include "platform/codepage.h"

std::string OutlineTextOf(const std::string& bytes) {
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t zero = bytes.find('\0', start);
    // For the last piece `zero` is npos, so `zero - start` is a huge count, which substr cuts to
    // the end of the text.
    text += CodePage437ToUtf8(bytes.substr(start, zero - start));
    if (zero == std::string::npos) return text;
    text += '\0';
    start = zero + 1;
  }
}

namespace {

std::string Describe(char32_t character) {
  if (character == 0xFFFD) return "bytes that are not UTF-8";
  if (character == U'\n') return "a line break (U+000A)";
  if (character == U'\t') return "a tab (U+0009)";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
  std::string described = std::string("character ") + code;
  // Control characters, 0x7F and 0x80 to 0x9F are named by code alone, as they would not show
  // between quotes.
  if (character >= 0x20 && character != 0x7F && !(character >= 0x80 && character < 0xA0)) {
    described += " '" + Utf8Of(character) + "'";
  }
  return described;
}

}  // namespace

bool StoredTextOf(const std::string& text, std::string& bytes, std::string& problem) {
  bytes.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t zero = text.find('\0', start);
    std::string piece;
    char32_t unknown = 0;
    const bool converted = Utf8ToCodePage437(text.substr(start, zero - start), piece, unknown);
    bytes += piece;
    if (!converted) {
      problem = Describe(unknown);
      return false;
    }
    if (zero == std::string::npos) return true;
    bytes += '\0';
    start = zero + 1;
  }
}

std::string QuotedText(const std::string& bytes) {
  std::string quoted(1, '\'');  // appended: GCC 12 warns falsely about "'" + std::string
  quoted += OutlineTextOf(bytes);
  quoted += '\'';
  return quoted;
}

std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    // Without the cast a signed char such as 0x82 would be negative and index before `digits`.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (!hex.empty()) hex += ' ';
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool BytesOfHex(const std::string& text, std::string& bytes) {
  bytes.clear();
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    if (at + 1 >= text.size()) return false;
    const int high = HexDigit(text[at]);
    const int low = HexDigit(text[at + 1]);
    // A pair must end the text or be followed by a blank: "05 0572" fails at the 7.
    if (high < 0 || low < 0 || (at + 2 < text.size() && text[at + 2] != ' ')) return false;
    bytes += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return true;
}
