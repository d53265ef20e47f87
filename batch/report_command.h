// vorncalc --report: the ranking of a directory for scripts, as text, CSV
// or JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/command_line.h"
#include "engine/panel_run.h"
#include "platform/text_type.h"

// The report in one of the formats, names as the glyphs the screen shows
// for their bytes, in UTF-8.
std::string FormatReport(const std::vector<RankedOption>& ranking, ReportFormat format);

// The ranking of the command's directory written to `out`; the exit status.
// A file that cannot be read leaves its failure in `failure`.
int RunReport(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure);
