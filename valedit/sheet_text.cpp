/*
 * Checks, converts and compares the text of cells, keeping no state between calls. IsUtf8 tells
 * whether bytes can stand as they are, and Windows1252ToUtf8 gives the UTF-8 form of bytes in the
 * other code page. GuardedCell and UnguardedCell are a pair, one undoing the other. UnguardedCell
 * and TrimBlanks return views into the caller's characters, which must outlive the result.
 */
#include "valedit/sheet_text.h"

#include <cstdint>
#include <cstring>

#include "model/text.h"
#include "platform/codepage.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The characters of 0x80 to 0x9F; from 0xA0 on the byte is its character.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The length of the UTF-8 character at `at`, or 0 when it is not one.
std::size_t Utf8Length(const unsigned char* at, std::size_t left) {
  const unsigned char lead = at[0];
  std::size_t length;
  char32_t low;  // the smallest character of that length, against overlong forms
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, so a character cut off by the end of the text is refused without
  // reading past it.
  if (left < length) return 0;
  // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // gives 2, then 0x82, then 0x20AC.
  char32_t character = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((at[i] & 0xC0) != 0x80) return 0;
    character = (character << 6) | (at[i] & 0x3F);
  }
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  return character < low || surrogate || character > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string GuardedCell(const std::string& cell) {
  // front() must not be called on an empty string.
  if (cell.empty()) return cell;
  switch (cell.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': case '\'':
      return "'" + cell;
    default:
      return cell;
  }
}

std::string_view UnguardedCell(std::string_view cell) {
  if (!cell.empty() && cell.front() == '\'') cell.remove_prefix(1);
  return cell;
}

bool IsUtf8(const std::string& text, std::size_t from) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t at = from;
  const std::size_t size = text.size();
  while (at < size) {
    // Plain ASCII, eight bytes at a time.
    while (at + 8 <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, 8);
      // A set top bit in any of the eight bytes ends the fast run, whatever the machine's byte
      // order. One character is then decoded below and the fast run is tried again.
      if ((word & 0x8080808080808080ull) != 0) break;
      at += 8;
    }
    if (at == size) break;
    const std::size_t length = Utf8Length(bytes + at, size - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += Utf8Of(byte < 0xA0 ? Windows1252High[byte - 0x80] : byte);
    }
  }
  return text;
}

char SheetDelimiter(const std::string& csv, std::size_t from) {
  bool quoted = false;
  for (std::size_t at = from; at < csv.size(); ++at) {
    const char c = csv[at];
    if (c == '"') {
      // A doubled quote inside a quoted cell flips this twice and so changes nothing. The line
      // "a,b";c gives the semicolon.
      quoted = !quoted;
    } else if (!quoted) {
      if (c == ',' || c == ';' || c == '\t') return c;
      if (c == '\n' || c == '\r') break;
    }
  }
  return ',';
}

std::string_view TrimBlanks(std::string_view cell) {
  while (!cell.empty() && IsBlank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && IsBlank(cell.back())) cell.remove_suffix(1);
  return cell;
}

bool IsNameWithBlanksAround(std::string_view cell, std::string_view name) {
  if (cell.size() < name.size()) return false;
  const auto leading = [](std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && IsBlank(text[count])) ++count;
    return count;
  };
  const std::size_t cellBlanks = leading(cell), nameBlanks = leading(name);
  // A name of blanks alone has no character to line up, so any blank cell at least as long
  // matches.
  if (nameBlanks == name.size()) return cellBlanks == cell.size();
  // The name's first character that is not a blank stands where the cell's does.
  if (cellBlanks < nameBlanks) return false;
  // With two blanks before the name and four before the cell's text, the comparison starts at 2,
  // so the name's own blanks must match exactly, tab or space.
  const std::size_t at = cellBlanks - nameBlanks;
  if (cell.compare(at, name.size(), name) != 0) return false;
  return TrimBlanks(cell.substr(at + name.size())).empty();
}

bool SameButForBlanks(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && IsBlank(a[i])) ++i;
    while (j < b.size() && IsBlank(b[j])) ++j;
    // Blanks are skipped before this test, so trailing ones don't count, and the texts are the
    // same only if both end together.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i++] != b[j++]) return false;
  }
}

std::string FoldedCase(std::string_view text) { return UpperCase(std::string(text)); }
