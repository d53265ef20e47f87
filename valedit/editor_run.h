// VORNVAL's run: title and key help, the weights file, the values file, the
// outline loop, and the save question at the end.
#pragma once

#include "valedit/outline_view.h"

// Runs the editor in the current directory with the console as it is set
// up; returns the exit status (0 at every orderly end).
int RunEditor();

// The editor's terminators, then the weights and values files.
void StartEditor();

// Loads the first weights file, then loads the first values file or, when
// the directory holds none, asks for the name of a new one. Leaves the quit
// key in LastKey when the run must end.
void OpenValuesFile(OutlineView& view);

// The outline until the quit key; the screen is cleared at the end.
void EditLoop();

// When values were changed: "Save NAME (Y/N)" on row 25, and the save on a
// yes. A save that fails shows why and asks again.
void AskSaveAtEnd(OutlineView& view);
