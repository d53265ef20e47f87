#include "console/integer_field.h"

#include <string>

#include "console/field_output.h"
#include "console/text_field.h"
#include "model/feature_tree.h"
#include "model/text.h"
#include "platform/screen.h"

namespace {

// One entry: the digits being edited and the cursor's position in them,
// counted from 1; position 0 is the free cell just left of the digits.
struct IntegerField {
  Text Digits;
  int Width;
  int FieldStart;
  int Row;
  int Position;
};

int Length(const IntegerField& field) { return static_cast<int>(field.Digits.size()); }

// The digits fill the last cells of the field.
int CursorColumnOf(const IntegerField& field) {
  return field.FieldStart + field.Width - Length(field) + field.Position - 1;
}

void RewriteField(const IntegerField& field) {
  WriteInRow(field.FieldStart, field.Row, PadLeft(field.Digits, field.Width, '_'));
}

void WriteAtCursor(const IntegerField& field, char c) {
  WriteInRow(CursorColumnOf(field), field.Row, Text(1, c));
}

// Empty for 0, so an untouched zero field shows only "_".
Text TextForm(std::int16_t value) { return value == 0 ? Text() : std::to_string(value); }

// Typed characters go in right of the cursor: the digits grow to the left and
// the cursor keeps its column.
void InsertCharacter(IntegerField& field, char c) {
  if (Length(field) >= field.Width) return;
  field.Digits.insert(field.Digits.begin() + field.Position, c);
  ++field.Position;
  RewriteField(field);
}

void OverwriteCharacter(IntegerField& field, char c) {
  if (field.Position == 0) {
    WriteAtCursor(field, c);  // on the free cell, before the digits grow
    field.Digits.insert(field.Digits.begin(), c);
    field.Position = Length(field) == 1 ? 1 : 2;
    return;
  }
  field.Digits[field.Position - 1] = c;
  WriteAtCursor(field, c);
  if (field.Position < Length(field)) ++field.Position;
}

void TypeCharacter(IntegerField& field, char c) {
  if (EditMode == FieldEditMode::Insert) {
    InsertCharacter(field, c);
  } else {
    OverwriteCharacter(field, c);
  }
}

// Del and Ctrl-G: the digits right of the removed one keep their cells, so the
// cursor, keeping its column, stands on the digit that was left of it.
void DeleteAtCursor(IntegerField& field) {
  if (field.Position < 1) return;
  field.Digits.erase(field.Position - 1, 1);
  --field.Position;
  RewriteField(field);
}

// Backspace removes the digit right of the cursor; the digit under the cursor
// moves one cell right and the cursor follows it.
void DeleteRightOfCursor(IntegerField& field) {
  if (field.Position >= Length(field)) return;
  field.Digits.erase(field.Position, 1);
  RewriteField(field);
}

void MoveLeft(IntegerField& field) {
  if (field.Position > 1 || (field.Position == 1 && Length(field) < field.Width)) --field.Position;
}

void MoveToEnd(IntegerField& field) { field.Position = Length(field) < field.Width ? 0 : 1; }

void HandleExtendedKey(IntegerField& field, std::uint8_t scanCode) {
  switch (scanCode) {
    case Key::Ins: SwitchEditMode(); break;
    case Key::Del: DeleteAtCursor(field); break;
    case Key::Left: MoveLeft(field); break;
    case Key::Right:
      if (field.Position < Length(field)) ++field.Position;
      break;
    case Key::Home: field.Position = Length(field); break;
    case Key::End: MoveToEnd(field); break;
    default: break;
  }
}

void HandleCharacterKey(IntegerField& field, std::uint8_t charCode) {
  switch (charCode) {
    case Key::CtrlG: DeleteAtCursor(field); break;
    case Key::Backspace: DeleteRightOfCursor(field); break;
    default: TypeCharacter(field, static_cast<char>(charCode)); break;
  }
}

// Shows the field with the variable's value and edits it until a terminator.
void RunEntry(IntegerField& field, std::int16_t value, const TerminatorSets& terminators) {
  field.Digits = TextForm(value);
  field.Position = Length(field);
  RewriteField(field);
  MoveCursor(CursorColumnOf(field), field.Row);
  for (;;) {
    ReadLastKey();
    if (EndsField(terminators)) return;
    if (LastKey.CharCode == 0) {
      HandleExtendedKey(field, LastKey.ScanCode);
    } else {
      HandleCharacterKey(field, LastKey.CharCode);
    }
    MoveCursor(CursorColumnOf(field), field.Row);
  }
}

// Converts the entry into the variable (0 when it fails); true when the value
// is accepted.
bool AcceptEntry(const Text& digits, std::int16_t& value, std::int16_t minimum,
                 std::int16_t maximum) {
  bool converted = true;
  if (digits.empty()) {
    value = 0;
  } else {
    converted = ConvertInteger(digits, value);
  }
  return converted && value >= minimum && value <= maximum;
}

// Fields of five and more cells can receive a number whose text is longer
// than the field; it is shown as 0, like a value that does not fit on entry.
void FitToWidth(std::int16_t& value, int width) {
  if (static_cast<int>(TextForm(value).size()) > width) value = 0;
}

int DigitValue(char c, int base) {
  int digit = base;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  return digit < base ? digit : -1;
}

}  // namespace

void EditInteger(int x, int y, Text label, std::int16_t& value, int width,
                 std::int16_t minimum, std::int16_t maximum, TerminatorSets terminators) {
  FitToWidth(value, width);
  const Text initial = TextForm(value);
  StartInInsertMode();
  IntegerField field{Text(), width, WriteLabel(x, y, label), y, 0};
  for (;;) {
    RunEntry(field, value, terminators);
    if (AcceptEntry(field.Digits, value, minimum, maximum)) break;
    FitToWidth(value, width);
  }
  if (field.Digits != initial) Loaded.Modified = true;
}

bool ConvertInteger(const Text& text, std::int16_t& value) {
  value = 0;
  std::size_t i = text.find_first_not_of(' ');
  if (i == Text::npos) return false;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  std::uint32_t number = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    number = (number * base + digit) & 0xFFFFu;
  }
  if (negative) number = (0x10000u - number) & 0xFFFFu;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
  return true;
}
