/*
 * Saves the values, then leads the user through the leaves still at 0, one pass per option. A pass
 * walks the visible outline from the root; each key either moves CurrentNode, changes the option
 * or switches the mode. The pass ends on the quit key or once CurrentNode is null, and the next
 * one begins. Loaded.CurrentOption is shared between the key handlers and the loop over the
 * options.
 */
#include "valedit/review.h"

#include <string>

#include "console/keys.h"
#include "console/status_line.h"
#include "model/outline.h"
#include "platform/screen.h"
#include "valedit/editor_save.h"
#include "valedit/values_screen.h"

namespace {

bool IsZeroLeaf(FeatureNode* node) { return IsLeaf(node) && CurrentValue(node) == 0; }

// The end of a zero search that found a leaf: the view is re-anchored on it.
void ShowFoundZero(OutlineView& view) {
  PlaceCursorX(view);
  AnchorView(view);
  if (view.Mode == ValuesMode) DrawValuesScreen(view);
}

struct ReviewCommand {
  std::uint8_t ScanCode;
  void (*Run)(OutlineView& view);
};

void PreviousOptionInValuesMode(OutlineView& view) {
  if (view.Mode == ValuesMode) PreviousOption(view);
}

void ReviewInUpdateMode(OutlineView& view) {
  view.Mode = UpdateMode;
  DrawOutline(view);
}

void ReviewInValuesMode(OutlineView& view) {
  view.Mode = ValuesMode;
  DrawValuesScreen(view);
}

// Every other key has no effect during a review; Alt-Q ends the pass.
const ReviewCommand ReviewCommands[] = {
    {Key::Up, PreviousZero},   {Key::PgUp, PreviousZero},
    {Key::Down, NextZero},     {Key::PgDn, NextZero},
    {Key::ShiftTab, PreviousOptionInValuesMode},
    {Key::AltU, ReviewInUpdateMode},
    {Key::AltV, ReviewInValuesMode},
};

void DrawModeScreen(OutlineView& view) {
  if (view.Mode == ValuesMode) {
    DrawValuesScreen(view);
  } else {
    DrawOutline(view);
  }
}

// The first stop of a pass for CurrentOption, or a null CurrentNode. Every
// pass starts from the first feature on row 1, so its first stop is shown
// where it stands on a screen drawn from the top.
void FindFirstStop(OutlineView& view) {
  view.CurrentNode = Loaded.TreeRoot;
  view.TopNode = Loaded.TreeRoot;
  view.CursorY = 1;
  // NextZero moves on before it looks, so a zero on the root itself has to be caught here.
  if (IsLeaf(view.CurrentNode) && CurrentValue(view.CurrentNode) == 0) {
    PlaceCursorX(view);
    return;
  }
  NextZero(view);
}

void RunReviewPass(OutlineView& view) {
  FindFirstStop(view);
  if (view.CurrentNode == nullptr) return;
  // In values mode NextZero has already drawn the stop; the message gets an empty screen, and the
  // stop is drawn again after it.
  ClearScreen();
  ShowPressAnyKey("Zero values were found for " +
                  view.Files.OptionNames[Loaded.CurrentOption]);
  DrawModeScreen(view);
  do {
    if (view.Mode == ValuesMode) {
      EditOptionValue(view);
    } else {
      ViewStep(view);
    }
    if (LastKey.CharCode != 0) {
      ReviewCharKey(view);
    } else {
      ReviewCommandKey(view);
    }
  } while (!IsQuitKey() && view.CurrentNode != nullptr);
}

}  // namespace

void SaveCommand(OutlineView& view) {
  if (SaveInEditor(view) != EditorSave::Saved) {
    ShowViewStatus(view);
    return;
  }
  // FindFirstStop hands TreeRoot to IsLeaf without a null test, so an empty tree must stop here.
  if (TreePresent()) ReviewZeroValues(view);
}

void ReviewZeroValues(OutlineView& view) {
  FeatureNode* const node = view.CurrentNode;
  const std::uint8_t column = view.Column;
  const std::int16_t option = Loaded.CurrentOption;
  const std::uint8_t mode = view.Mode;

  view.Column = ValueColumn;
  PlaceCursorX(view);
  // Leaves below a collapsed level would otherwise be stepped over by NextVisible.
  Loaded.VisibleDepth = Loaded.MaxLevel;
  if (Loaded.OptionCount >= 1) {
    Loaded.CurrentOption = 1;
    for (;;) {
      RunReviewPass(view);
      // Read afresh after each pass, because Tab may have moved the option on: with three options,
      // a Tab from 1 to 2 in the first pass makes 3 the next. Testing before the increment keeps
      // the option from passing OptionCount here.
      if (Loaded.CurrentOption == Loaded.OptionCount) break;
      ++Loaded.CurrentOption;
    }
  }

  view.CurrentNode = node;
  view.Column = column;
  Loaded.CurrentOption = option;
  view.Mode = mode;
  PlaceCursorX(view);
  AnchorView(view);
  if (view.Mode == ValuesMode) DrawValuesScreen(view);
}

void ReviewCharKey(OutlineView& view) {
  if (LastKey.CharCode != Key::Tab && LastKey.CharCode != Key::Enter) return;
  if (view.Mode == ValuesMode) {
    NextOption(view);
  } else {
    NextZero(view);
  }
}

void ReviewCommandKey(OutlineView& view) {
  for (const ReviewCommand& command : ReviewCommands) {
    if (command.ScanCode == LastKey.ScanCode) {
      command.Run(view);
      return;
    }
  }
}

// Counts the row along with each feature passed, starting again at 1 below OutlineRows: with a
// spacing of 2, two steps from row 1 give row 5. Needs a current node; when the outline runs out,
// nothing is drawn and the null node ends the pass.
void NextZero(OutlineView& view) {
  do {
    view.CurrentNode = NextVisible(view.CurrentNode);
    const int row = view.CursorY + view.LineSpacing;
    view.CursorY = static_cast<std::int16_t>(row > OutlineRows ? 1 : row);
  } while (view.CurrentNode != nullptr && !IsZeroLeaf(view.CurrentNode));
  if (view.CurrentNode != nullptr) ShowFoundZero(view);
}

// Going back beyond the first zero also leaves a null node, so Up there ends the pass for this
// option.
void PreviousZero(OutlineView& view) {
  do {
    view.CurrentNode = PreviousVisible(view.CurrentNode);
    const int row = view.CursorY - view.LineSpacing;
    view.CursorY = static_cast<std::int16_t>(row < 1 ? OutlineRows : row);
  } while (view.CurrentNode != nullptr && !IsZeroLeaf(view.CurrentNode));
  if (view.CurrentNode != nullptr) ShowFoundZero(view);
}
