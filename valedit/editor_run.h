// VORNVAL's run: title and key help, the weights file, the values file, the
// outline loop, and the save question at the end.
#pragma once

#include <optional>

#include "valedit/outline_view.h"

// Runs the editor in the current directory with the console as it is set
// up; returns the exit status (0 at every orderly end). `valuesFile`, when
// given, names the values file to edit in place of the first one. `owner`,
// when given, is the owner text the file gets (see OpenValuesFile); without
// it a new file gets OwnerText as it stands. A file refused (see
// OpenValuesFile) ends the run with its line on standard error, after the
// terminal is restored, and status 1.
int RunEditor(const Text& valuesFile = Text(), const std::optional<Text>& owner = {}, bool force = false);

// The editor's terminators and its rescue of unsaved values on a signal
// (valedit/recovery_file.h), then the weights and values files; the
// refusal of OpenValuesFile.
Text StartEditor(const Text& valuesFile = Text(), const std::optional<Text>& owner = {}, bool force = false);

// Undoes interrupted saves in the directory (console/interrupted_saves.h),
// loads the first weights file, then the values file, for reading only:
// the one named by `valuesFile` (letter case aside, as the directory search
// matches names; announced as "Creating NAME" when there is none), else the
// first one of the directory or, when it holds none, a new one whose name
// the evaluator types. A link that leads nowhere counts as no file: the
// first save makes the file it names. A named file that is no regular file
// is refused, and without `force` also one that is no values file or one
// of another tree (valedit/file_refusal.h): the answer is then the line
// that says why, with the quit key in LastKey. Otherwise it is empty, and
// the quit key is in LastKey when the run must end. With `owner` a new file
// gets it as its owner text, and a loaded file whose owner text differs
// gets it too: the editor says so with "Owner text "OLD" becomes "NEW"" and
// counts it as a change to save.
Text OpenValuesFile(OutlineView& view, const Text& valuesFile = Text(), const std::optional<Text>& owner = {},
                    bool force = false);

// The outline until the quit key; the screen is cleared at the end.
void EditLoop();

// When values were changed: "Save NAME (Y/N)" on row 25, and the save on a
// yes (valedit/editor_save.h). A save that fails, or that is declined
// because the file changed on disk, asks again.
void AskSaveAtEnd(OutlineView& view);
