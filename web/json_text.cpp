/*
 * Escapes byte by byte; bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
 */
#include "web/json_text.h"

std::string JsonString(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || b == 0x7F) {
      out += "\\u00";
      // High half first: "<" is 0x3C and ends in 3c.
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}
