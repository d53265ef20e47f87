// VORNVAL's run: title and key help, the weights file, the values file, the
// outline loop, and the save question at the end.
#pragma once

#include <optional>

#include "valedit/outline_view.h"

// Runs the editor in the current directory with the console as it is set
// up; returns the exit status (0 at every orderly end). `valuesFile`, when
// given, names the values file to edit in place of the first one. `owner`,
// when given, is the owner text the file gets (see OpenValuesFile); without
// it a new file gets OwnerText as it stands.
int RunEditor(const Text& valuesFile = Text(), const std::optional<Text>& owner = {});

// The editor's terminators, then the weights and values files.
void StartEditor(const Text& valuesFile = Text(), const std::optional<Text>& owner = {});

// Loads the first weights file, then the values file: the one named by
// `valuesFile` (letter case aside, as the directory search matches names;
// announced as "Creating NAME" when there is none),
// else the first one of the directory or, when it holds none, a new one
// whose name the evaluator types. Leaves the quit key in LastKey when the
// run must end. With `owner` a new file gets it as its owner text, and a
// loaded file whose owner text differs gets it too: the editor says so with
// "Owner text "OLD" becomes "NEW"" and counts it as a change to save.
void OpenValuesFile(OutlineView& view, const Text& valuesFile = Text(),
                    const std::optional<Text>& owner = {});

// The outline until the quit key; the screen is cleared at the end.
void EditLoop();

// When values were changed: "Save NAME (Y/N)" on row 25, and the save on a
// yes. A save that fails shows why and asks again.
void AskSaveAtEnd(OutlineView& view);
