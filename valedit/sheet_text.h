// The text of a sheet's cells as spreadsheets write and read them: the
// guard against cells a spreadsheet would run as formulas, the code page of
// a sheet that is not UTF-8, the delimiter, and the comparisons of names
// that forgive blanks and letter case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A cell that begins with "=", "+", "-", "@", a tab or a carriage return is
// one a spreadsheet would take for a formula: it is written after an
// apostrophe, as careful exporters write it. So is one that begins with an
// apostrophe, so that removing one on reading always gives the text back.
std::string GuardedCell(const std::string& cell);

// The cell read back: one leading apostrophe removed.
std::string_view UnguardedCell(std::string_view cell);

// Whether `text` from `from` on is UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsUtf8(const std::string& text, std::size_t from);

// Bytes in Windows-1252, the code page spreadsheets use on Western European
// systems, as UTF-8. Its five unassigned bytes become the control characters
// of the same number.
std::string Windows1252ToUtf8(std::string_view bytes);

// The delimiter of a sheet: the first comma, semicolon or tab of its header
// line outside quotes; a comma when there is none.
char SheetDelimiter(const std::string& csv, std::size_t from);

// The cell without the blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view cell);

// Whether the cell is `name` with nothing but blanks added before or after
// it, the blanks of the name itself kept.
bool IsNameWithBlanksAround(std::string_view cell, std::string_view name);

// Whether two texts are the same once every blank is taken out of both.
bool SameButForBlanks(std::string_view a, std::string_view b);

// The text with a..z as A..Z, as the editor's search compares names.
std::string FoldedCase(std::string_view text);
