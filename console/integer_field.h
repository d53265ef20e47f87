// The right-aligned integer field with range checking.
#pragma once

#include <cstdint>

#include "console/keys.h"
#include "platform/text_type.h"

void EditInteger(int x, int y, Text label, std::int16_t& value, int width,
                 std::int16_t minimum, std::int16_t maximum, TerminatorSets terminators);

// The conversion of a field's text: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, nothing after. True with the
// low 16 bits of the number in `value`; false (value 0) when it fails. An
// empty text fails here; the field treats it as 0 before converting.
bool ConvertInteger(const Text& text, std::int16_t& value);
