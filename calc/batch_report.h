// The command line of vorncalc: with no arguments the run on the screen;
// with --report the same ranking written to standard output for scripts,
// with --explain why the winner won and how sure that is, with --check the
// values files looked over before a ranking.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "calc/exact_score.h"
#include "platform/text_type.h"

enum class ReportFormat { Text, Csv, Json, Html };

enum class CommandKind { Screen, Report, Explain, Check, Help, Version, Usage };

struct Command {
  CommandKind Kind = CommandKind::Screen;
  ReportFormat Format = ReportFormat::Text;
  std::string Directory = ".";
  int Depth = 1;        // --explain: contributions down to this depth
  bool Strict = false;  // --check: warnings count as failures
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

// Runs `work` with `directory` as the current directory and comes back to
// the directory it started in; a directory that cannot be entered gives its
// message and 1.
int InDirectory(const std::string& directory, std::FILE* err, int (*work)(void*), void* context);

// Loads the first weights file of the current directory and prepares the
// scoring; false, with the message "No .WGT file found.", when there is none.
bool LoadDirectoryWeights(std::FILE* err);

// Writes the whole text to `out`; 1 with a message when it cannot.
int WriteOutput(const std::string& text, std::FILE* out, std::FILE* err);

// Carries out a command other than Screen, writing to `out` and `err`;
// returns the exit status. A run-time error ends the program with its code.
int RunCommand(const Command& command, std::FILE* out, std::FILE* err);
