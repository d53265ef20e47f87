// vornval's two modes without the screen: a values file of the current
// directory out to a sheet (CSV) on standard output, and a sheet in to a
// values file. Both take the directory's first weights file. A file that
// cannot be read or written, or is too short, ends them with one line on
// `err` and exit status 1, never with the run-time error report; the
// terminal is never started.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/text_type.h"

// Writes the sheet of `valuesFile` (empty: the first values file of the
// directory) to `out`. With no name and no values file in the directory the
// sheet has empty value cells, to be filled in. Returns the exit status.
int ExportValues(const Text& valuesFile, std::FILE* out, std::FILE* err);

// Reads the sheet at `sheetPath` and, when every row and cell is right,
// writes `valuesFile` (empty: the first values file of the directory) whole
// through a temporary file. A new file gets `owner` (UTF-8) or the
// program's OwnerText; an existing one keeps its owner text unless `owner`
// gives another, which is then written and named on `err`. A file that is
// no regular file is refused, and so, unless `force`, is one that is no
// values file or one of another tree (valedit/file_refusal.h); forced, the
// first is replaced as a new file. Faults are written to `err` as
// "SHEET:ROW:COLUMN: what is wrong", and nothing is written. Returns the
// exit status.
int ImportValues(const std::string& sheetPath, const Text& valuesFile,
                 const std::optional<std::string>& owner, bool force, std::FILE* err);
