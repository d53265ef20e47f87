/*
 * Draws the current leaf's options with their values, one on every second row, and edits or
 * changes the selection. The leaf is held in view.CurrentNode and the option in the shared
 * Loaded.CurrentOption, which drawing and editing both read. The moves change only that selection
 * and draw nothing themselves.
 */
#include "valedit/values_screen.h"

#include <string>

#include "console/integer_field.h"
#include "console/status_line.h"
#include "model/outline.h"
#include "model/text.h"
#include "platform/screen.h"

namespace {

// The value starts right after the name, which is padded to 24 columns in DrawOptionLine; the two
// numbers change together.
constexpr int ValueFieldColumn = 25;

int OptionRow(int option) { return 2 * option; }

}  // namespace

void DrawValuesScreen(OutlineView& view) {
  ClearScreen();
  // DrawOptionLine takes its option from Loaded.CurrentOption, so the loop borrows that field and
  // the selection is restored afterwards.
  const std::int16_t current = Loaded.CurrentOption;
  for (int option = 1; option <= Loaded.OptionCount; ++option) {
    Loaded.CurrentOption = static_cast<std::int16_t>(option);
    DrawOptionLine(view);
  }
  Loaded.CurrentOption = current;
  ShowViewStatus(view);
}

void DrawOptionLine(const OutlineView& view) {
  const int option = Loaded.CurrentOption;
  const FeatureNode* node = view.CurrentNode;
  Text line = PadRight(view.Files.OptionNames[option], 24, '.') +
              PadLeft(std::to_string((*node->Values)[option]), 4, '.');
  if (node->OptionTexts != nullptr) line += " " + (*node->OptionTexts)[option];
  MoveCursor(1, OptionRow(option));
  WriteTextClipped(line);
  if (line.size() < static_cast<std::size_t>(ScreenColumns)) ClearToEndOfRow();
}

void EditOptionValue(OutlineView& view) {
  EditInteger(ValueFieldColumn, OptionRow(Loaded.CurrentOption), "",
              CurrentValue(view.CurrentNode), 4, 0, 100, EditorTerminators);
  DrawOptionLine(view);
  ShowViewStatus(view);
}

void PreviousLeaf(OutlineView& view) {
  FeatureNode* node = view.CurrentNode;
  // Stepping before testing keeps the current leaf from matching itself.
  do {
    node = PreviousVisible(node);
  } while (node != nullptr && !IsLeaf(node));
  if (node != nullptr) view.CurrentNode = node;
}

void NextLeaf(OutlineView& view) {
  FeatureNode* node = view.CurrentNode;
  do {
    node = NextVisible(node);
  } while (node != nullptr && !IsLeaf(node));
  if (node != nullptr) view.CurrentNode = node;
}

// Without options CurrentOption stays at 1, within the value array.
void PreviousOption(OutlineView&) {
  if (Loaded.OptionCount == 0) return;
  Loaded.CurrentOption = static_cast<std::int16_t>(
      Loaded.CurrentOption == 1 ? Loaded.OptionCount : Loaded.CurrentOption - 1);
}

void NextOption(OutlineView&) {
  // With OptionCount 0 the wrap test below would compare 1 with 0 and move on to 2.
  if (Loaded.OptionCount == 0) return;
  Loaded.CurrentOption = static_cast<std::int16_t>(
      Loaded.CurrentOption == Loaded.OptionCount ? 1 : Loaded.CurrentOption + 1);
}
