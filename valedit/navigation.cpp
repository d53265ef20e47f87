#include "valedit/navigation.h"

#include "console/integer_field.h"
#include "console/status_line.h"
#include "console/text_field.h"
#include "model/outline.h"
#include "valedit/key_help.h"
#include "valedit/review.h"
#include "valedit/values_mode.h"

namespace {

struct OutlineCommand {
  std::uint8_t ScanCode;
  void (*Run)(OutlineView& view);
};

void BackToUpdateMode(OutlineView& view) {
  view.Mode = UpdateMode;
  ShowViewStatus(view);
}

// The help screen ends cleared, so the outline has to be drawn again.
void KeyHelpCommand(OutlineView& view) {
  ShowKeyHelp();
  DrawOutline(view);
}

// Tab and Enter are missing here because they arrive as character codes and go through
// OutlineCharKey.
const OutlineCommand OutlineCommands[] = {
    {Key::ShiftTab, PreviousColumn}, {Key::AltU, BackToUpdateMode},
    {Key::AltO, ChooseOption},       {Key::AltS, SaveCommand},
    {Key::AltF, FindFeature},        {Key::AltK, KeyHelpCommand},
    {Key::AltL, AskLineSpacing},     {Key::AltV, EnterValuesMode},
    {Key::Up, LineUp},               {Key::PgUp, PageUp},
    {Key::Down, LineDown},           {Key::PgDn, PageDown},
    {Key::AltMinus, Collapse},       {Key::AltEquals, Expand},
};

// PageUp's move, answering how many lines the former TopNode now stands
// below the new one (counted as the steps taken up the outline).
int MovePageUp(OutlineView& view) {
  FeatureNode* node = view.TopNode;
  int steps = 0;
  // At spacing 2 this takes 12 steps (rows 24, 22 down to 2), at spacing 1 it takes 23, so the
  // former top line stays in view. From F5 it runs out after 4 steps and the root becomes the top.
  for (int row = OutlineRows; node != nullptr && row > 1; row -= view.LineSpacing) {
    node = PreviousVisible(node);
    if (node != nullptr) ++steps;
  }
  view.TopNode = node != nullptr ? node : Loaded.TreeRoot;
  SelectAtCursorRow(view);
  DrawOutline(view);
  return steps;
}

}  // namespace

void OutlineCharKey(OutlineView& view) {
  const std::uint8_t key = LastKey.CharCode;
  if (key == Key::Tab || key == Key::Enter) {
    NextColumn(view);
  } else if (key >= '0' && key <= '9' && view.Column == NameColumn && view.CurrentNode != nullptr &&
             !IsLeaf(view.CurrentNode)) {
    // A value typed on an inner feature would go nowhere; said at once, it
    // cannot end up on the leaf below after the next Enter.
    ShowNotALeaf(view);
  }
}

void OutlineCommandKey(OutlineView& view) {
  for (const OutlineCommand& command : OutlineCommands) {
    if (command.ScanCode == LastKey.ScanCode) {
      command.Run(view);
      return;
    }
  }
}

void LineDown(OutlineView& view) {
  // Without the test for a next feature, Down on the last line row would jump to row 1 although
  // PageDown had not moved.
  if (view.CurrentNode == nullptr || NextVisible(view.CurrentNode) == nullptr) return;
  if (view.CursorY + view.LineSpacing <= OutlineRows) {
    view.CursorY = static_cast<std::int16_t>(view.CursorY + view.LineSpacing);
  } else {
    PageDown(view);
    view.CursorY = 1;
  }
  SelectAtCursorRow(view);
}

void LineUp(OutlineView& view) {
  if (view.CurrentNode == nullptr || PreviousVisible(view.CurrentNode) == nullptr) return;
  if (view.CursorY - view.LineSpacing >= 1) {
    view.CursorY = static_cast<std::int16_t>(view.CursorY - view.LineSpacing);
  } else {
    // The feature just above the former TopNode becomes current.
    const int lines = MovePageUp(view);
    // The former top would stand on line lines + 1, so the feature above it is on line lines: 12
    // steps at spacing 2 give row 1 + 11 * 2 = 23, 4 steps give row 7.
    view.CursorY = static_cast<std::int16_t>(1 + (lines - 1) * view.LineSpacing);
  }
  SelectAtCursorRow(view);
}

void PageDown(OutlineView& view) {
  FeatureNode* node = view.TopNode;
  // Steps over as many lines as the screen holds: 12 at spacing 2 (rows 1 to 23), so F1 gives way
  // to F13, and 3 at spacing 9.
  for (int row = 1; node != nullptr && row <= OutlineRows; row += view.LineSpacing) {
    node = NextVisible(node);
  }
  if (node == nullptr) return;  // the rest of the outline is on the screen
  view.TopNode = node;
  SelectAtCursorRow(view);
  DrawOutline(view);
}

void PageUp(OutlineView& view) {
  if (view.TopNode == nullptr) return;
  MovePageUp(view);
}

void NextColumn(OutlineView& view) {
  if (view.CurrentNode == nullptr) return;
  if (view.Column == NameColumn) {
    if (HasValueField(view.CurrentNode)) {
      view.Column = ValueColumn;
    } else {
      LineDown(view);
    }
    // Needed for both branches, since either may have changed the column or the feature.
    PlaceCursorX(view);
  } else if (NextVisible(view.CurrentNode) != nullptr) {
    view.Column = NameColumn;
    view.RememberedColumn = NameColumn;
    LineDown(view);
  }
}

void PreviousColumn(OutlineView& view) {
  if (view.CurrentNode == nullptr) return;
  if (view.Column == NameColumn) {
    if (PreviousVisible(view.CurrentNode) == nullptr) return;
    // Set before the move: on a leaf the cursor lands in its value field, on an inner feature the
    // wish is kept in RememberedColumn.
    view.Column = ValueColumn;
    LineUp(view);
  } else {
    view.Column = NameColumn;
    view.RememberedColumn = NameColumn;
    PlaceCursorX(view);
  }
}

void Expand(OutlineView& view) {
  if (Loaded.VisibleDepth >= Loaded.MaxLevel) return;
  ++Loaded.VisibleDepth;
  AnchorView(view);
}

// Never past the current feature's level, so the current feature stays shown.
void Collapse(OutlineView& view) {
  if (view.CurrentNode == nullptr) return;
  // With depth 3 a current feature of level 2 allows a step to depth 2; there its level equals the
  // depth and the next step is refused.
  if (Loaded.VisibleDepth <= 1 || view.CurrentNode->Level >= Loaded.VisibleDepth) return;
  --Loaded.VisibleDepth;
  AnchorView(view);
}

// The key that ends the field is not carried out: the loop reads a new one.
void AskLineSpacing(OutlineView& view) {
  // Zero makes the loop below ask at least once, and again for as long as the field is left at
  // zero.
  view.LineSpacing = 0;
  ClearStatusLine();
  // A spacing is not part of the values file, so Modified is put back to what it was before the
  // prompt.
  const bool modified = Loaded.Modified;
  while (view.LineSpacing <= 0) {
    EditInteger(1, 25, "Enter new spacing: ", view.LineSpacing, 1, 1, 9, EditorTerminators);
  }
  Loaded.Modified = modified;
  AnchorView(view);
  ShowViewStatus(view);
}

// An empty tree has nothing to find: the key does nothing there.
void FindFeature(OutlineView& view) {
  if (!TreePresent()) return;
  ClearStatusLine();
  const bool modified = Loaded.Modified;
  Text name;
  EditText(1, 25, "Feature Name: ", name, 24, EditorTerminators);
  Loaded.Modified = modified;
  ClearStatusLine();
  FeatureNode* found = FindByName(Loaded.TreeRoot, name);
  if (found == nullptr) {
    ShowViewStatus(view);
    return;
  }
  view.CurrentNode = found;
  AnchorView(view);
  // A found feature may lie below the visible depth; this makes current whatever the outline shows
  // on the cursor row.
  SelectAtCursorRow(view);
  DrawOutline(view);
}
