/*
 * Recovers interrupted saves and migrations of the current directory's values and weights files,
 * then reports the results through the status line or a notice.
 */
#include "console/interrupted_saves.h"

#include "console/keys.h"
#include "console/notice_screen.h"
#include "console/status_line.h"
#include "platform/file_name_text.h"
#include "platform/file_replace.h"
#include "platform/migration_record.h"

void UndoInterruptedSaves() {
  for (const RolledBackSave& save : RollBackInterruptedSaves(".", {"*.VAL", "*.WGT"})) {
    ShowPressAnyKey(NameOnScreen(save.File) + RollBackNoticeAfterName(save));
    // The quit key skips only the remaining messages, since the roll-back call has returned before
    // the loop begins.
    if (IsQuitKey()) return;
  }
}

bool FinishMigrationsOnScreen() {
  const std::vector<RolledForwardMigration> migrations = RollForwardMigrations(".", {"*.VAL", "*.WGT"});
  if (migrations.empty()) return true;
  std::vector<Text> notices;
  for (const RolledForwardMigration& migration : migrations) notices.push_back(MigrationNotice(migration));
  const bool unfinished = AnyUnfinished(migrations);
  if (unfinished) notices.push_back("No values file is read while a migration is unfinished.");
  ShowNotice(notices, unfinished ? "Migration unfinished" : "Migration finished");
  // Set after the notice, whose pause would otherwise overwrite LastKey.
  if (unfinished) SetQuitKey();
  return !unfinished;
}
