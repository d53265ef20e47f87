/*
 * Turns a form body into names and values, or into an error and no fields at all. DecodeForm cuts
 * the raw body into fields first and only then has each name and value unescaped and checked as
 * UTF-8, so an escaped '&' or '=' is never taken for a separator. The first fault ends the
 * reading. EncodeFormText goes the other way, and Unescape gives its output back unchanged.
 */
#include "web/form_decoder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one name or value; false with `error` set for a bad escape.
bool Unescape(std::string_view text, std::string& out, std::string& error) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // A digit beyond the end counts as a bad one, so "%4" at the end of the text is refused
      // without reading past it. "%C3" gives 12 * 16 + 3 = 195.
      const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        error = "a % in the form is not followed by two hexadecimal digits";
        return false;
      }
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

// True for UTF-8 without overlong forms, surrogates or control characters
// other than a line break (and the carriage return before one).
bool CleanUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Catches overlong forms by their decoded value: E0 80 AF comes to 0x2F, below 0x800, and
    // would be a second spelling of '/'. F4 90 80 80 comes to 0x110000, past the last code point.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if (code >= 0x80 && code < 0xA0) return false;  // C1 controls
    i += length;
  }
  return true;
}

}  // namespace

DecodedForm DecodeForm(std::string_view body, std::size_t maxFields) {
  DecodedForm form;
  std::unordered_set<std::string> names;
  std::size_t start = 0;
  while (start < body.size()) {
    // The last field has no '&' after it: find gives npos, which min turns into the body's size.
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view field = body.substr(start, end - start);
    start = end + 1;
    if (field.empty()) {
      form.Error = "the form has an empty field (two '&' in a row, or one at an end)";
      break;
    }
    // Only the first '=' divides, so "a=b=c" is the name "a" with the value "b=c".
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      form.Error = equals == 0 ? "a field of the form has no name" : "a field of the form has no '='";
      break;
    }
    // Checked before decoding, so a body with too many fields costs no more than the permitted
    // ones.
    if (form.Fields.size() == maxFields) {
      form.Error = "the form has more than " + std::to_string(maxFields) + " fields";
      break;
    }
    FormField decoded;
    if (!Unescape(field.substr(0, equals), decoded.Name, form.Error) ||
        !Unescape(field.substr(equals + 1), decoded.Value, form.Error)) {
      break;
    }
    if (!CleanUtf8(decoded.Name) || !CleanUtf8(decoded.Value)) {
      form.Error = "a field of the form is not UTF-8 text without control characters";
      break;
    }
    // Names are compared decoded, so "a=1&%61=2" counts as the same name twice.
    if (!names.insert(decoded.Name).second) {
      form.Error = "the form names the field '" + EncodeFormText(decoded.Name) + "' twice";
      break;
    }
    form.Fields.push_back(std::move(decoded));
  }
  // After a last '&', start equals the body's size and the loop ends without seeing the empty
  // field, so "a=1&" is caught here.
  if (body.size() > 0 && body.back() == '&' && form.Error.empty()) {
    form.Error = "the form has an empty field (two '&' in a row, or one at an end)";
  }
  if (!form.Error.empty()) form.Fields.clear();
  return form;
}

// The pointer leads into the form and holds only while the form lives and its Fields stay
// unchanged.
const std::string* FindField(const DecodedForm& form, std::string_view name) {
  for (const FormField& field : form.Fields) {
    if (field.Name == name) return &field.Value;
  }
  return nullptr;
}

std::string EncodeFormText(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a plain char may be negative for bytes above 127 and the shift below would
    // then give an index outside the digits.
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  return out;
}
