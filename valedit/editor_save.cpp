/*
 * Guards the editor's write with a file identity kept in the view: it is noted from the disk,
 * compared just before a save, and replaced after a successful one.
 */
#include "valedit/editor_save.h"

#include "console/status_line.h"
#include "platform/file_name_text.h"

void ShowSaveFailure(const OutlineView& view, const SaveResult& result) {
  ShowPressAnyKey("Cannot save " + NameOnScreen(view.Files.ValuesFileName) + ": " + ReplaceFailureText(result));
}

void RememberValuesFileOnDisk(OutlineView& view) { view.FileOnDisk = IdentityOf(view.Files.ValuesFileName); }

EditorSave SaveInEditor(OutlineView& view) {
  if (!SameIdentity(IdentityOf(view.Files.ValuesFileName), view.FileOnDisk)) {
    ClearStatusLine();
    if (!AskYesNo(1, 25, NameOnScreen(view.Files.ValuesFileName) + " was changed by another program. Overwrite it")) {
      return EditorSave::Declined;
    }
  }
  const SaveResult result = SaveValuesFile(view.Files);
  if (result.Code != 0) {
    ShowSaveFailure(view, result);
    return EditorSave::Failed;
  }
  // Taken from the save's own result and not read from disk again, so another program's write
  // right after this one still counts as a change next time.
  view.FileOnDisk = result.Written;
  return EditorSave::Saved;
}
