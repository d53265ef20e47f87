// The right-aligned integer field with range checking.
#pragma once

#include <cstdint>

#include "console/keys.h"
#include "platform/text_type.h"

// Writes the label at (x, y) and the value right-aligned in a field of
// `width` cells (1 to 4 give every 16-bit value room) with "_" on its left,
// and edits it until a key of the terminators comes. The entry is then
// converted (an empty field is 0); a text that does not convert, or a number
// outside minimum..maximum, brings the field back with the variable's new
// value, so the call returns only with a value in range. LastKey holds the
// key that ended the last entry; Loaded.Modified is raised when the final
// text differs from the value's text on entry ("050" for 50 is a change).
// A value whose text does not fit the width is shown, and kept, as 0.
void EditInteger(int x, int y, Text label, std::int16_t& value, int width,
                 std::int16_t minimum, std::int16_t maximum, TerminatorSets terminators);

// The conversion of a field's text: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, nothing after. True with the
// low 16 bits of the number in `value`; false (value 0) when it fails. An
// empty text fails here; the field treats it as 0 before converting.
bool ConvertInteger(const Text& text, std::int16_t& value);
