// The editor's save, shared by Alt-S and the save question at the end: two
// editors on one values file must not lose one evaluator's work silently,
// and values entered for one tree must never be written under another.
//
// The editor remembers the values file as it last read or wrote it (which
// file, its length and the time it was last written); when the file on disk
// is no longer that one (another vornval, an import, a migration or a copy
// changed, replaced or removed it), the save asks before it overwrites.
//
// It also remembers the weights file it loaded (which file, and the checksum
// of its bytes). When that has changed at a save, as `vornwgt build --force`
// changes it, the values in memory belong to a tree that is no longer the
// directory's: written as they are, they would sit on other features. The
// save then writes no values file, whatever the evaluator would answer. It
// keeps the values, unsaved changes included, in the recovery file
// (valedit/recovery_file.h) in the old tree's layout, keeps the old tree as
// NAME.WGT.N (unless such a copy with its bytes stands there already, as the
// build keeps one), says that `vornwgt migrate` carries the values over, and
// ends the session: nothing is lost, nothing is mixed.
#pragma once

#include "model/values_file.h"
#include "valedit/outline_view.h"

// Notes the values file as it stands now, before it is loaded (or, for a
// new file, that there is none).
void RememberValuesFileOnDisk(OutlineView& view);

// Notes the weights file just loaded, and holds it open.
void RememberWeightsFile(OutlineView& view);

// True when the weights file on disk is no longer the one loaded: another
// file under its name, other bytes, or none.
bool WeightsFileChanged(const OutlineView& view);

enum class EditorSave : unsigned char {
  Saved,        // the file is written, Modified is false
  Declined,     // the file changed on disk and the evaluator answered N
  Failed,       // the save failed; its message has been shown
  TreeChanged,  // the weights file changed: the values are in the recovery
                // file, Modified is false and the quit key is set
};

// "Cannot save NAME: REASON" with the press-any-key hint on the status
// line, waiting for a key.
void ShowSaveFailure(const OutlineView& view, const SaveResult& result);

// The save: with the weights file changed, the recovery file and the end
// of the session as above. Otherwise "NAME was changed by another program.
// Overwrite it (Y/N)" on row 25 when the values file changed on disk, then
// the save on Y (or when nothing changed). A failed save shows why and
// waits for a key.
EditorSave SaveInEditor(OutlineView& view);
