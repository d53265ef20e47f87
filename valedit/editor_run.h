// VORNVAL's run: title and key help, the weights file, the values file, the
// outline loop, and the save question at the end.
#pragma once

#include "valedit/outline_view.h"

// Runs the editor in the current directory with the console as it is set
// up; returns the exit status (0 at every orderly end). `valuesFile`, when
// given, names the values file to edit in place of the first one.
int RunEditor(const Text& valuesFile = Text());

// The editor's terminators, then the weights and values files.
void StartEditor(const Text& valuesFile = Text());

// Loads the first weights file, then the values file: the one named by
// `valuesFile` (letter case aside, as the directory search matches names;
// announced as "Creating NAME" when there is none),
// else the first one of the directory or, when it holds none, a new one
// whose name the evaluator types. Leaves the quit key in LastKey when the
// run must end.
void OpenValuesFile(OutlineView& view, const Text& valuesFile = Text());

// The outline until the quit key; the screen is cleared at the end.
void EditLoop();

// When values were changed: "Save NAME (Y/N)" on row 25, and the save on a
// yes. A save that fails shows why and asks again.
void AskSaveAtEnd(OutlineView& view);
