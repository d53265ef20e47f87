// vorncalc --report: the ranking of a directory for scripts, as text, CSV
// or JSON.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "batch/command_line.h"
#include "engine/exact_score.h"
#include "platform/text_type.h"

// One ranked option as the report shows it.
struct RankedOption {
  Text Name;  // in code page 437
  double Score;
  ExactScore Exact = {};  // the same score as a fraction, where it is known
};

// The ranking left by RankOptions, best first.
std::vector<RankedOption> RankedOptions();

// The report in one of the formats, names as the glyphs the screen shows
// for their bytes, in UTF-8.
std::string FormatReport(const std::vector<RankedOption>& ranking, ReportFormat format);

// The ranking of the command's directory written to `out`; the exit status.
int RunReport(const Command& command, std::FILE* out, std::FILE* err);
