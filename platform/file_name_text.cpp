#include "platform/file_name_text.h"

#include <locale.h>
#include <wchar.h>

#include "platform/codepage.h"

namespace {

// Columns the character takes on a UTF-8 terminal: 1, 2, 0 for a combining
// mark, -1 for one that is not printable. Asked of the C.UTF-8 locale, as
// the terminal's own locale may be any; UTF-8 locales agree on widths.
int ColumnsOf(char32_t character) {
  static const locale_t Utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (Utf8Locale == static_cast<locale_t>(0)) return 1;
  const locale_t previous = uselocale(Utf8Locale);
  const int columns = wcwidth(static_cast<wchar_t>(character));
  uselocale(previous);
  return columns;
}

// Characters of no width that are not marks on a letter: they steer the
// direction or the joining of text, which a name must not do to the screen.
bool IsFormatCharacter(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t DottedCircle = 0x25CC;  // the base of a mark that has none

void AddCell(ScreenText& text, char32_t base) {
  text.Bytes += '?';
  text.Foreign.push_back(ForeignGlyph{base, {0, 0}});
}

// A combining mark joins the character before it; a mark with nothing before
// it stands on a dotted circle, and a third mark on one character shows as
// U+FFFD.
void AddMark(ScreenText& text, char32_t mark) {
  if (text.Foreign.empty()) AddCell(text, DottedCircle);
  std::size_t at = text.Foreign.size() - 1;
  if (text.Foreign[at].Base == WideTail) --at;
  ForeignGlyph& cell = text.Foreign[at];
  if (cell.Base == 0) cell.Base = Cp437Character(static_cast<std::uint8_t>(text.Bytes[at]));
  for (char32_t& slot : cell.Marks) {
    if (slot == 0) {
      slot = mark;
      return;
    }
  }
  AddCell(text, Replacement);
}

}  // namespace

Text DiskName(const Text& typed) {
  Text name;
  for (unsigned char byte : typed) {
    if (byte >= 0x20 && byte < 0x7F) {
      name += static_cast<char>(byte);
    } else {
      name += Utf8Of(GlyphOf(byte));
    }
  }
  return name;
}

bool NameInCodePage437(const Text& name, Text& text) {
  if (!IsPlainUtf8(name)) {
    text = name;
    return true;
  }
  std::string bytes;
  char32_t unknown = 0;
  if (!Utf8ToCodePage437(name, bytes, unknown)) return false;
  text = bytes;
  return true;
}

std::string NameInUtf8(const Text& name) { return IsPlainUtf8(name) ? name : CodePage437ToUtf8(name); }

ScreenText NameOnScreen(const Text& name) {
  Text plain;
  if (NameInCodePage437(name, plain)) return ScreenText(plain);
  ScreenText text;
  for (char32_t c : Utf8Characters(name)) {
    std::uint8_t byte = 0;
    if (Cp437ByteOf(c, byte)) {
      text.Bytes += static_cast<char>(byte);
      text.Foreign.push_back(ForeignGlyph{});
      continue;
    }
    const int columns = IsFormatCharacter(c) ? -1 : ColumnsOf(c);
    if (columns == 0) {
      AddMark(text, c);
    } else if (columns == 2) {
      AddCell(text, c);
      AddCell(text, WideTail);
    } else {
      AddCell(text, columns == 1 ? c : Replacement);
    }
  }
  return text;
}

std::size_t Utf8Columns(const std::string& text) {
  // ASCII, the common case, is a column a byte.
  std::size_t total = 0;
  while (total < text.size() && static_cast<unsigned char>(text[total]) < 0x80) ++total;
  if (total == text.size()) return total;
  total = 0;
  for (char32_t c : Utf8Characters(text)) {
    if (c < 0x80) {
      ++total;
      continue;
    }
    const int columns = ColumnsOf(c);
    total += columns < 0 ? 1 : static_cast<std::size_t>(columns);
  }
  return total;
}
