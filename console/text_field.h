// The single-line text field, and the editing mode it shares with the
// integer field.
#pragma once

#include <cstdint>

#include "console/keys.h"
#include "platform/text_type.h"

enum class FieldEditMode : std::uint8_t { Insert, Overwrite };

extern FieldEditMode EditMode;

void EditText(int x, int y, Text label, Text& text, int maximumLength,
              TerminatorSets terminators);
