/*
 * Draws the visible features from TopNode downward, one every LineSpacing rows, and lets the
 * current option's value be edited under the cursor. TopNode, CurrentNode and CursorY depend on
 * each other: SelectAtCursorRow finds the current feature from the top and the row, AnchorView
 * finds the top from the current feature and the row. PlaceCursorX then settles the column.
 * ViewStep waits for one key and leaves it in LastKey for the caller to carry out. InitView takes
 * the root and the depth from Loaded, which must be filled first.
 */
#include "valedit/outline_view.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "console/integer_field.h"
#include "console/status_line.h"
#include "model/outline.h"
#include "model/text.h"
#include "platform/file_name_text.h"
#include "platform/screen.h"

OutlineView View;
TerminatorSets EditorTerminators;

void ResetEditorState() {
  // Closed before the record is overwritten, which would lose the descriptor; 0 is a valid one, -1
  // means none is held.
  if (View.Tree.Descriptor >= 0) close(View.Tree.Descriptor);
  View = OutlineView{};
  EditorTerminators = TerminatorSets{};
}

// Tab and Enter, the quit key, and every extended key the outline acts on:
// a value typed is stored and the key carried out with one keystroke.
void SetEditorTerminators() {
  EditorTerminators.CharCodes = MakeCodeSet({Key::Tab, Key::Enter});
  EditorTerminators.ScanCodes =
      MakeCodeSet({Key::ShiftTab, Key::AltQ, Key::AltU, Key::AltO, Key::AltS, Key::AltF, Key::AltK,
                   Key::AltL, Key::AltV, Key::Up, Key::PgUp, Key::Down, Key::PgDn, Key::AltMinus,
                   Key::AltEquals});
}

bool HasValueField(const FeatureNode* node) { return IsLeaf(node) && Loaded.OptionCount > 0; }

namespace {

constexpr int ValueWidth = 4;
constexpr int NameWidth = 24;

// 4 blanks per level below the top, as a count of columns.
long long IndentOf(const FeatureNode* node) { return 4LL * (node->Level - 1); }

// Writes a whole row from column 1, cut at column 80, the rest cleared.
void WriteRow(int row, const Text& line) {
  MoveCursor(1, row);
  WriteTextClipped(line);
  if (line.size() < static_cast<std::size_t>(ScreenColumns)) ClearToEndOfRow();
}

}  // namespace

int NameColumnOf(const FeatureNode* node) {
  return static_cast<int>(std::min<long long>(IndentOf(node) + 1, ScreenColumns));
}

// Level 2 gives 4 + 24 + 1 = 29; level 14 reaches 77, and every deeper level stays there.
int ValueColumnOf(const FeatureNode* node) {
  return static_cast<int>(
      std::min<long long>(IndentOf(node) + NameWidth + 1, ScreenColumns - ValueWidth + 1));
}

// A reference, so that the field edits the stored value itself. Ask HasValueField first: neither
// Values nor the option is checked here.
std::int16_t& CurrentValue(FeatureNode* node) { return (*node->Values)[Loaded.CurrentOption]; }

// Draws on the row the cursor is on, so callers move the cursor first.
void DrawValueRow(const FeatureNode* node) {
  Text line(static_cast<std::size_t>(std::min<long long>(IndentOf(node), ScreenColumns)), ' ');
  line += node->Name;
  if (IsLeaf(node)) {
    line += Dots(NameWidth - static_cast<int>(node->Name.size()));
    if (Loaded.OptionCount > 0) {
      // A leaf too deep for its value columns shows the value where its
      // field opens, in the last columns of the row.
      if (ValueColumnOf(node) < IndentOf(node) + NameWidth + 1) {
        // At level 15 the indent of 56 and the name's 24 columns fill 80; cutting to 76 puts the
        // value in columns 77 to 80.
        line.resize(ValueColumnOf(node) - 1, ' ');
      }
      line += PadLeft(std::to_string((*node->Values)[Loaded.CurrentOption]), ValueWidth, ' ');
    }
  }
  WriteRow(CursorRow(), line);
}

void DrawOutline(OutlineView& view) {
  ClearScreen();
  if (TreePresent()) {
    FeatureNode* node = view.TopNode;
    for (int row = 1; node != nullptr && row <= OutlineRows; row += view.LineSpacing) {
      MoveCursor(1, row);
      DrawValueRow(node);
      node = NextVisible(node);
    }
  }
  ShowViewStatus(view);
}

void ShowViewStatus(const OutlineView& view) {
  if (view.Mode == ValuesMode && view.CurrentNode != nullptr) {
    ShowStatusLine("Feature: " + view.CurrentNode->Name, view.CurrentNode->Notes,
                   "Update Mode: Alt-U");
    return;
  }
  const Text option = Loaded.OptionCount == 0
                          ? Text("No Options")
                          : "Option: " + view.Files.OptionNames[Loaded.CurrentOption];
  ShowStatusLine(NameOnScreen(view.Files.ValuesFileName), "Update Mode", option);
}

void ShowNotesLine(const OutlineView& view) {
  if (view.CurrentNode == nullptr || view.CurrentNode->Notes.empty()) return;
  ShowStatusLine("Notes: " + view.CurrentNode->Notes, "", "Update Mode: Alt-U");
}

void ViewStep(OutlineView& view) {
  // Still the key that ended the previous step; the wait below overwrites LastKey.
  const std::uint8_t scan = LastKey.ScanCode;
  if (scan != Key::AltU && scan != Key::AltD && scan != Key::AltC) ShowNotesLine(view);
  FeatureNode* current = view.CurrentNode;
  if (view.Column == ValueColumn && current != nullptr && HasValueField(current)) {
    EditInteger(view.CursorX, view.CursorY, "", CurrentValue(current), ValueWidth, 0, 100,
                EditorTerminators);
  } else {
    MoveCursor(view.CursorX, view.CursorY);
    WaitKey();
  }
  // Replaces what the field left on the row with the value as stored, padded again.
  if (current != nullptr) {
    MoveCursor(1, view.CursorY);
    DrawValueRow(current);
  }
  ShowViewStatus(view);
}

void PlaceCursorX(OutlineView& view) {
  const FeatureNode* current = view.CurrentNode;
  if (current == nullptr) {
    view.Column = NameColumn;
    view.CursorX = 1;
    return;
  }
  // The remembered column wins over NameColumn, so a caller that wants the name must reset both,
  // as PreviousColumn does.
  if (view.Column == NameColumn) view.Column = view.RememberedColumn;
  if (view.Column == NameColumn) {
    view.CursorX = static_cast<std::int16_t>(NameColumnOf(current));
  } else if (HasValueField(current)) {
    view.CursorX = static_cast<std::int16_t>(ValueColumnOf(current));
  } else {
    view.RememberedColumn = ValueColumn;
    view.Column = NameColumn;
    view.CursorX = static_cast<std::int16_t>(NameColumnOf(current));
  }
}

void SelectAtCursorRow(OutlineView& view) {
  view.CurrentNode = view.TopNode;
  if (view.CurrentNode == nullptr) {
    view.CursorY = 1;
    PlaceCursorX(view);
    return;
  }
  FeatureNode* next = NextVisible(view.CurrentNode);
  int row = 1;
  while (row < view.CursorY && next != nullptr) {
    view.CurrentNode = next;
    next = NextVisible(next);
    row += view.LineSpacing;
  }
  // Fewer lines than the cursor's row: with five features at spacing 2, row 23 becomes row 9.
  if (row < view.CursorY) view.CursorY = static_cast<std::int16_t>(row);
  PlaceCursorX(view);
}

// The current feature keeps its row, or the nearest line row above it, as
// far as the features above it fill the screen.
void AnchorView(OutlineView& view) {
  if (view.CurrentNode == nullptr) {
    view.TopNode = Loaded.TreeRoot;
    view.CursorY = 1;
    DrawOutline(view);
    return;
  }
  const int spacing = view.LineSpacing;
  view.TopNode = view.CurrentNode;
  int row = 1;
  int cursorRow = view.CursorY;
  // F20 on row 24 at spacing 2 takes eleven steps up, to F9 on top, and lands on row 23.
  while (cursorRow > spacing && view.TopNode != nullptr) {
    view.TopNode = PreviousVisible(view.TopNode);
    cursorRow -= spacing;
    row += spacing;
  }
  // The last step found no feature, so its rows are taken back: F4 counts to row 9 and stands on
  // row 7.
  if (view.TopNode == nullptr) {
    view.TopNode = Loaded.TreeRoot;
    row -= spacing;
  }
  view.CursorY = static_cast<std::int16_t>(row);
  // CurrentNode and CursorX are left alone; FindFeature calls SelectAtCursorRow afterwards, as the
  // feature found may be hidden.
  DrawOutline(view);
}

void InitView(OutlineView& view) {
  view.Column = NameColumn;
  view.RememberedColumn = NameColumn;
  view.TopNode = Loaded.TreeRoot;
  view.CurrentNode = view.TopNode;
  view.CursorX = 1;
  view.CursorY = 1;
  // Set before the drawing, so that the first screen shows all levels.
  Loaded.VisibleDepth = Loaded.MaxLevel;
  view.LineSpacing = 2;
  DrawOutline(view);
}
