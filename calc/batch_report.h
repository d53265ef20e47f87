// The command line of vorncalc: with no arguments the run on the screen;
// with --report the same ranking written to standard output for scripts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "calc/exact_score.h"
#include "platform/text_type.h"

enum class ReportFormat { Text, Csv, Json };

enum class CommandKind { Screen, Report, Help, Version, Usage };

struct Command {
  CommandKind Kind = CommandKind::Screen;
  ReportFormat Format = ReportFormat::Text;
  std::string Directory = ".";
  std::string Problem;  // for Usage: what was wrong
};

Command ParseCommandLine(const std::vector<std::string>& arguments);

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

// Carries out a command other than Screen, writing to `out` and `err`;
// returns the exit status. A run-time error ends the program with its code.
int RunCommand(const Command& command, std::FILE* out, std::FILE* err);
