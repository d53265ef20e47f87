#include "console/text_field.h"

#include "console/cursor.h"
#include "console/field_output.h"
#include "model/feature_tree.h"
#include "model/text.h"
#include "platform/screen.h"

FieldEditMode EditMode = FieldEditMode::Insert;

void StartInInsertMode() {
  EditMode = FieldEditMode::Insert;
  SetNormalCursor();
}

void SwitchEditMode() {
  if (EditMode == FieldEditMode::Insert) {
    EditMode = FieldEditMode::Overwrite;
    SetBlockCursor();
  } else {
    EditMode = FieldEditMode::Insert;
    SetNormalCursor();
  }
}

namespace {

// One edit: the caller's text, changed in place, and the cursor's position in
// it, counted from 1 (text length + 1 is the cell after the text).
struct TextField {
  Text& Value;
  int MaximumLength;
  int FieldStart;
  int Row;
  int Position;
};

int Length(const TextField& field) { return static_cast<int>(field.Value.size()); }

int CursorColumnOf(const TextField& field) { return field.FieldStart + field.Position - 1; }

// Positions outside the text count as not blank, so the word scans stop there.
bool IsBlankAt(const TextField& field, int position) {
  return position >= 1 && position <= Length(field) && field.Value[position - 1] == ' ';
}

// The text from the cursor to its end, followed by `tail`, written at the cursor.
void WriteFromCursor(const TextField& field, const Text& tail) {
  WriteInRow(CursorColumnOf(field), field.Row, field.Value.substr(field.Position - 1) + tail);
}

void AdvanceWithinField(TextField& field) {
  if (field.Position < field.MaximumLength) ++field.Position;
}

void InsertCharacter(TextField& field, char c) {
  if (field.Position > field.MaximumLength || Length(field) >= field.MaximumLength) return;
  field.Value.insert(field.Value.begin() + (field.Position - 1), c);
  WriteFromCursor(field, "");
  AdvanceWithinField(field);
}

// Replaces the character under the cursor or extends the text at its end.
// After a deletion in a text longer than the field the cursor can stand after
// the text beyond the field's last cell; a character there is ignored, as it
// could be neither stored nor shown where it belongs.
void OverwriteCharacter(TextField& field, char c) {
  if (field.Position <= Length(field)) {
    field.Value[field.Position - 1] = c;
  } else if (field.Position <= field.MaximumLength) {
    field.Value.push_back(c);
  } else {
    return;
  }
  WriteInRow(CursorColumnOf(field), field.Row, Text(1, c));
  AdvanceWithinField(field);
}

void TypeCharacter(TextField& field, char c) {
  if (EditMode == FieldEditMode::Insert) {
    InsertCharacter(field, c);
  } else {
    OverwriteCharacter(field, c);
  }
}

// Del and Ctrl-G. The "_" fills the cell the last character has left; when
// nothing is removed it is written only inside the field.
void DeleteAtCursor(TextField& field) {
  const bool removes = field.Position <= Length(field);
  if (removes) field.Value.erase(field.Position - 1, 1);
  if (removes || field.Position <= field.MaximumLength) {
    WriteFromCursor(field, "_");
  }
}

void DeleteBeforeCursor(TextField& field) {
  if (field.Position <= 1) return;
  --field.Position;
  field.Value.erase(field.Position - 1, 1);
  WriteFromCursor(field, "_");
}

void MoveRight(TextField& field) {
  if (field.Position < field.MaximumLength && field.Position <= Length(field)) ++field.Position;
}

void MoveToEnd(TextField& field) {
  if (Length(field) < field.MaximumLength) {
    field.Position = Length(field) + 1;
  } else {
    field.Position = field.MaximumLength;
  }
}

// To the first character of the word left of the cursor, or of the word the
// cursor stands in.
void WordLeft(TextField& field) {
  int& position = field.Position;
  if (position > 1 && IsBlankAt(field, position - 1)) --position;
  while (position > 1 && IsBlankAt(field, position)) --position;
  while (position > 1 && !IsBlankAt(field, position)) --position;
  if (IsBlankAt(field, position)) ++position;
}

// To the first character of the next word; stays put when no word follows.
void WordRight(TextField& field) {
  int& position = field.Position;
  const int start = position;
  const int length = Length(field);
  while (position < length && !IsBlankAt(field, position)) ++position;
  while (position < length && IsBlankAt(field, position)) ++position;
  if (position == length && !IsBlankAt(field, position - 1)) position = start;
}

void HandleExtendedKey(TextField& field, std::uint8_t scanCode) {
  switch (scanCode) {
    case Key::Ins: SwitchEditMode(); break;
    case Key::Del: DeleteAtCursor(field); break;
    case Key::Left:
      if (field.Position > 1) --field.Position;
      break;
    case Key::Right: MoveRight(field); break;
    case Key::Home: field.Position = 1; break;
    case Key::End: MoveToEnd(field); break;
    case Key::CtrlLeft: WordLeft(field); break;
    case Key::CtrlRight: WordRight(field); break;
    default: break;
  }
}

void HandleCharacterKey(TextField& field, std::uint8_t charCode) {
  switch (charCode) {
    case Key::CtrlG: DeleteAtCursor(field); break;
    case Key::Backspace: DeleteBeforeCursor(field); break;
    default: TypeCharacter(field, static_cast<char>(charCode)); break;
  }
}

}  // namespace

void EditText(int x, int y, Text label, Text& text, int maximumLength,
              TerminatorSets terminators) {
  const Text initial = Trim(text);
  StartInInsertMode();
  TextField field{text, maximumLength, WriteLabel(x, y, label), y, 1};
  WriteInRow(field.FieldStart, y, PadRight(text, maximumLength, '_'));
  MoveCursor(CursorColumnOf(field), y);
  for (;;) {
    ReadLastKey();
    if (EndsField(terminators)) break;
    if (LastKey.CharCode == 0) {
      HandleExtendedKey(field, LastKey.ScanCode);
    } else {
      HandleCharacterKey(field, LastKey.CharCode);
    }
    MoveCursor(CursorColumnOf(field), y);
  }
  text = Trim(text);
  if (text != initial) Loaded.Modified = true;
}
