// The single-line text field, and the editing mode it shares with the
// integer field.
#pragma once

#include <cstdint>

#include "console/keys.h"
#include "platform/text_type.h"

// Insert shows the underline cursor, Overwrite the block. Every field starts
// in Insert; the mode keeps its last value after a field ends.
enum class FieldEditMode : std::uint8_t { Insert, Overwrite };

extern FieldEditMode EditMode;

// Insert mode with the underline cursor, as every field begins.
void StartInInsertMode();
// The Ins key: Insert <-> Overwrite, with the cursor shape of the new mode.
void SwitchEditMode();

// Writes the label at (x, y) and the text in a field of maximumLength cells
// (1 to 255) filled out with "_", then edits the text in place until a key of
// the terminators comes; that key is left in LastKey and does nothing else.
// On return the text is trimmed of blanks at both ends, and Loaded.Modified
// is raised when it differs from the trimmed text on entry.
void EditText(int x, int y, Text label, Text& text, int maximumLength,
              TerminatorSets terminators);
