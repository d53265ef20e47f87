// Shared by the sheet fuzz target, its replay test and the seed writer:
// reads one input as a sheet (CSV) against a fixed small weights file and
// checks what the reader made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/reader_harness.h"

// The input is a sheet for the fixed weights file: options "Aurora",
// "Brisa, "B"" and "été"; five leaves on three levels, with commas, quotes,
// blanks at the ends, code page 437 bytes above 127 and a control byte in
// their names. A refused sheet must name rows and columns from 1 and give
// no values; an accepted one gives a value from 0 to 100 for every leaf and
// option, and those values export to a sheet that reads back to them.
InputResult ReadSheetInput(const std::uint8_t* data, std::size_t size);

// The sheet of the fixed weights file with these values (3 per leaf, in
// outline order; none: empty cells): the seeds' starting point.
std::string FixedTreeSheet(const std::vector<std::int16_t>& values);
