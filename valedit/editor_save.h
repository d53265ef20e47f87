// The editor's save, shared by Alt-S and the save question at the end: two
// editors on one values file must not lose one evaluator's work silently.
// The editor remembers the file as it last read or wrote it (which file,
// its length and the time it was last written); when the file on disk is
// no longer that one (another vornval, an import, a migration or a copy
// changed, replaced or removed it), the save asks before it overwrites.
#pragma once

#include "model/values_file.h"
#include "valedit/outline_view.h"

// Notes the values file as it stands now, before it is loaded (or, for a
// new file, that there is none).
void RememberValuesFileOnDisk(OutlineView& view);

enum class EditorSave : unsigned char {
  Saved,     // the file is written, Modified is false
  Declined,  // the file changed on disk and the evaluator answered N
  Failed,    // the save failed; its message has been shown
};

// "Cannot save NAME: REASON" with the press-any-key hint on the status
// line, waiting for a key.
void ShowSaveFailure(const OutlineView& view, const SaveResult& result);

// "NAME was changed by another program. Overwrite it (Y/N)" on row 25 when
// the file changed on disk, then the save on Y (or when nothing changed). A
// failed save shows why and waits for a key.
EditorSave SaveInEditor(OutlineView& view);
