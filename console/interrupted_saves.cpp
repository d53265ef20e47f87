/*
 * Tells of the saves RollBackInterruptedSaves returns, one key wait each, until the list ends or
 * the quit key comes.
 */
#include "console/interrupted_saves.h"

#include "console/keys.h"
#include "console/status_line.h"
#include "platform/file_name_text.h"
#include "platform/file_replace.h"

void UndoInterruptedSaves() {
  for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
    ShowPressAnyKey(NameOnScreen(save.File) + RollBackNoticeAfterName(save));
    if (IsQuitKey()) return;
  }
}
