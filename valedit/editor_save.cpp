#include "valedit/editor_save.h"

#include "console/status_line.h"
#include "model/values_file.h"
#include "valedit/review.h"

void RememberValuesFileOnDisk(OutlineView& view) { view.FileOnDisk = IdentityOf(view.Files.ValuesFileName); }

EditorSave SaveInEditor(OutlineView& view) {
  if (!SameIdentity(IdentityOf(view.Files.ValuesFileName), view.FileOnDisk)) {
    ClearStatusLine();
    if (!AskYesNo(1, 25, view.Files.ValuesFileName + " was changed by another program. Overwrite it")) {
      return EditorSave::Declined;
    }
  }
  const SaveResult result = SaveValuesFile(view.Files);
  if (result.Code != 0) {
    ShowSaveFailure(view, result);
    return EditorSave::Failed;
  }
  view.FileOnDisk = result.Written;
  return EditorSave::Saved;
}
