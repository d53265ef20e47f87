#include "console/interrupted_saves.h"

#include "console/keys.h"
#include "console/status_line.h"
#include "platform/file_replace.h"

void UndoInterruptedSaves() {
  for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
    ShowPressAnyKey(RollBackNotice(save));
    if (IsQuitKey()) return;
  }
}
