// The command line of vorncalc: with no arguments the run on the screen;
// with --report the same ranking written to standard output for scripts,
// with --explain why the winner won and how sure that is, with --check the
// values files looked over before a ranking.
#pragma once

#include <string>
#include <vector>

#include "engine/explanation.h"

enum class ReportFormat { Text, Csv, Json, Html };

enum class CommandKind { Screen, Report, Explain, Check, Help, Version, Usage };

struct Command {
  CommandKind Kind = CommandKind::Screen;
  ReportFormat Format = ReportFormat::Text;
  std::string Directory = ".";
  int Depth = 1;        // --explain: contributions down to this depth
  SamplingSettings Sampling;  // --explain: --samples, --seed, --spread
  bool Strict = false;  // --check: warnings count as failures
  bool Brief = false;   // --explain as text: the verdict, the ranking and the agenda only
  std::string Problem;  // for Usage: what was wrong
};

Command ParseCommandLine(const std::vector<std::string>& arguments);

// The one-line usage that follows a problem, and the whole --help text.
extern const char* const UsageLine;
extern const char* const HelpText;
