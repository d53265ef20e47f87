/*
 * Lets the user pick the current option, and runs values mode as a loop around one open field.
 * EditOptionValue leaves the key that ended the field in LastKey, and the loop hands it to the
 * character or the command handler. Handlers steer the loop through the view: a changed Mode ends
 * it. The outline is drawn again only once the loop is over.
 */
#include "valedit/values_mode.h"

#include <string>

#include "console/integer_field.h"
#include "console/status_line.h"
#include "model/outline.h"
#include "model/text.h"
#include "platform/screen.h"
#include "valedit/key_help.h"
#include "valedit/review.h"
#include "valedit/values_screen.h"

namespace {

struct ValuesCommand {
  std::uint8_t ScanCode;
  void (*Run)(OutlineView& view);
};

// Only changes the mode; the condition of ValuesModeLoop then ends the loop.
void LeaveValuesMode(OutlineView& view) {
  view.Mode = UpdateMode;
  ShowViewStatus(view);
}

void KeyHelpCommand(OutlineView& view) {
  ShowKeyHelp();
  DrawValuesScreen(view);
}

void PreviousLeafCommand(OutlineView& view) {
  PreviousLeaf(view);
  DrawValuesScreen(view);
}

void NextLeafCommand(OutlineView& view) {
  NextLeaf(view);
  DrawValuesScreen(view);
}

// The other terminators end the field, storing its value, and do nothing.
const ValuesCommand ValuesCommands[] = {
    {Key::ShiftTab, PreviousOption}, {Key::AltU, LeaveValuesMode},
    {Key::AltS, SaveCommand},        {Key::AltK, KeyHelpCommand},
    {Key::Up, PreviousLeafCommand},  {Key::Down, NextLeafCommand},
};

}  // namespace

void ChooseOption(OutlineView& view) {
  if (Loaded.OptionCount == 0) {
    ShowMessage("No options.  Create Option: Alt-C then Alt-O");
    ShowViewStatus(view);
    return;
  }
  ClearScreen();
  for (int i = 0; i < 3; ++i) WriteLineBreak();
  // Options count from 1, as do the indexes of OptionNames. After three line breaks the list takes
  // rows 4, 6, 8 and so on.
  for (int option = 1; option <= Loaded.OptionCount; ++option) {
    WriteTextClipped(Spaces(4) + PadLeft(std::to_string(option), 2, ' ') + ": " +
                     view.Files.OptionNames[option]);
    WriteLineBreak();
    WriteLineBreak();
  }
  // Chosen in a variable of its own, so CurrentOption never holds the
  // empty field's 0.
  std::int16_t chosen = 0;
  // Picking an option to show is no change to the data, so the flag is put back after the field
  // whatever was typed there.
  const bool modified = Loaded.Modified;
  TerminatorSets enterOnly{MakeCodeSet({Key::Enter}), MakeCodeSet({})};
  EditInteger(1, 25, "Enter the Option Number: ", chosen, 1, 1, Loaded.OptionCount, enterOnly);
  Loaded.Modified = modified;
  Loaded.CurrentOption = chosen;
  DrawOutline(view);
}

void EnterValuesMode(OutlineView& view) {
  if (view.CurrentNode == nullptr || !HasValueField(view.CurrentNode)) return;
  view.Mode = ValuesMode;
  DrawValuesScreen(view);
  ValuesModeLoop(view);
  DrawOutline(view);
}

void ValuesModeLoop(OutlineView& view) {
  do {
    EditOptionValue(view);
    // A character code of 0 marks an extended key, told apart by its scan code.
    if (LastKey.CharCode != 0) {
      ValuesCharKey(view);
    } else {
      ValuesCommandKey(view);
    }
  } while (!IsQuitKey() && view.Mode == ValuesMode);
  // Up and Down may have changed the current leaf, so the outline's position is set anew before
  // EnterValuesMode draws it.
  AnchorView(view);
  PlaceCursorX(view);
}

void ValuesCharKey(OutlineView& view) {
  if (LastKey.CharCode == Key::Tab || LastKey.CharCode == Key::Enter) NextOption(view);
}

// A scan code not in the table runs nothing, and the loop opens the field again unless it was the
// quit key.
void ValuesCommandKey(OutlineView& view) {
  for (const ValuesCommand& command : ValuesCommands) {
    if (command.ScanCode == LastKey.ScanCode) {
      command.Run(view);
      return;
    }
  }
}
