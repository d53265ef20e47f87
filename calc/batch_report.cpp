#include "calc/batch_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "calc/calculator_run.h"
#include "calc/calculator_state.h"
#include "calc/ranking.h"
#include "calc/report.h"
#include "calc/scoring.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/terminal.h"

namespace {

const char* const UsageLine = "usage: vorncalc [--report [--format text|csv|json] [DIR]]";

const char* const HelpText =
    "Usage: vorncalc [--report [--format text|csv|json] [DIR]]\n"
    "Rank the options of a weighted evaluation by their scores, averaged over\n"
    "the values files (.VAL) of the evaluators, against the weights file (.WGT).\n"
    "\n"
    "With no arguments, runs on the 80x25 screen in the current directory.\n"
    "\n"
    "  --report          write the ranking to standard output instead: no title\n"
    "                    screen, no key waits; in DIR (default: the current\n"
    "                    directory)\n"
    "  --format FORMAT   text (the default: the report's lines), csv or json\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 when DIR cannot be entered, when no weights\n"
    "file or no values file is found, or when the output cannot be written,\n"
    "and without --report when standard input or output is not a terminal;\n"
    "2 for a wrong command line; otherwise the code of the run-time error\n"
    "report (\"Runtime error N at PLACE.\"), for instance 100 for a values file\n"
    "that ends too soon.\n";

Command Usage(std::string problem) {
  Command command;
  command.Kind = CommandKind::Usage;
  command.Problem = std::move(problem);
  return command;
}

bool ParseFormat(const std::string& name, ReportFormat& format) {
  if (name == "text") {
    format = ReportFormat::Text;
  } else if (name == "csv") {
    format = ReportFormat::Csv;
  } else if (name == "json") {
    format = ReportFormat::Json;
  } else {
    return false;
  }
  return true;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments) {
  Command command;
  if (arguments.empty()) return command;
  bool report = false;
  bool formatGiven = false;
  bool directoryGiven = false;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool isOption = !operandsOnly && argument.size() > 1 && argument[0] == '-';
    if (!isOption) {
      if (directoryGiven) return Usage("extra operand '" + argument + "'");
      command.Directory = argument;
      directoryGiven = true;
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "--help") {
      command.Kind = CommandKind::Help;
      return command;
    } else if (argument == "--version") {
      command.Kind = CommandKind::Version;
      return command;
    } else if (argument == "--report") {
      report = true;
    } else if (argument == "--format" || argument.rfind("--format=", 0) == 0) {
      std::string name;
      if (argument == "--format") {
        if (i + 1 == arguments.size()) return Usage("option '--format' needs an argument");
        name = arguments[++i];
      } else {
        name = argument.substr(std::strlen("--format="));
      }
      if (!ParseFormat(name, command.Format)) return Usage("unknown format '" + name + "'");
      formatGiven = true;
    } else {
      return Usage("unrecognized option '" + argument + "'");
    }
  }
  if (!report) {
    return Usage(formatGiven ? "option '--format' needs '--report'"
                             : "a directory needs '--report'");
  }
  command.Kind = CommandKind::Report;
  return command;
}

std::vector<RankedOption> RankedOptions() {
  std::vector<RankedOption> ranking;
  for (int k = 1; k <= Loaded.OptionCount; ++k) {
    const int option = Calc.RankOrder[k];
    ranking.push_back({Calc.Files.OptionNames[option], Calc.ScoreTotals[k], ExactAverage(option)});
  }
  return ranking;
}

namespace {

std::string ToUtf8(const Text& text) { return CodePage437ToUtf8(text); }

// Quoted when the name holds a comma, a quote, CR or LF; quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The score as the report rounds it; JSON has no number for infinity or NaN.
std::string JsonScore(const RankedOption& option) {
  return std::isfinite(option.Score) ? TrimLeft(ScoreText(option.Score, option.Exact)) : "null";
}

}  // namespace

std::string FormatReport(const std::vector<RankedOption>& ranking, ReportFormat format) {
  std::string out;
  if (format == ReportFormat::Csv) out += "rank,option,score\n";
  if (format == ReportFormat::Json) out += ranking.empty() ? "[]\n" : "[\n";
  for (std::size_t k = 0; k < ranking.size(); ++k) {
    const RankedOption& option = ranking[k];
    const std::string rank = std::to_string(k + 1);
    switch (format) {
      case ReportFormat::Text:
        out += ToUtf8(ReportLine(option.Name, option.Score, option.Exact)) + "\n";
        break;
      case ReportFormat::Csv:
        out += rank + "," + CsvField(ToUtf8(option.Name)) + "," +
               TrimLeft(ScoreText(option.Score, option.Exact)) + "\n";
        break;
      case ReportFormat::Json:
        out += "  {\"rank\": " + rank + ", \"option\": " + JsonString(ToUtf8(option.Name)) +
               ", \"score\": " + JsonScore(option) + "}" +
               (k + 1 < ranking.size() ? ",\n" : "\n");
        break;
    }
  }
  if (format == ReportFormat::Json && !ranking.empty()) out += "]\n";
  return out;
}

namespace {

// The ranking of the current directory, or an exit status for a missing file.
int RankDirectory(std::FILE* err) {
  DirectorySearch search;
  Text name;
  if (!FindFirst(search, "*.WGT", name)) {
    std::fputs("No .WGT file found.\n", err);
    return 1;
  }
  Calc.Files.WeightsFileName = name;
  LoadWeightsFile(Calc.Files);
  PrepareScores(Loaded.TreeRoot);
  SumValuesFiles();
  if (Calc.ValuesFileCount == 0) {
    std::fputs("No .VAL files found.\n", err);
    return 1;
  }
  AverageScoreTotals();
  RankOptions();
  return 0;
}

// Ranks in `directory` and comes back to the directory it started in.
int ReportDirectory(const Command& command, std::FILE* out, std::FILE* err) {
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (chdir(command.Directory.c_str()) != 0) {
    std::fprintf(err, "vorncalc: cannot enter directory '%s': %s\n", command.Directory.c_str(),
                 std::strerror(errno));
    if (home >= 0) close(home);
    return 1;
  }
  int status = RankDirectory(err);
  if (home >= 0) {
    if (fchdir(home) != 0) status = status == 0 ? 1 : status;
    close(home);
  }
  if (status != 0) return status;
  const std::string report = FormatReport(RankedOptions(), command.Format);
  if (std::fwrite(report.data(), 1, report.size(), out) != report.size() || std::fflush(out) != 0) {
    std::fprintf(err, "vorncalc: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int RunCommand(const Command& command, std::FILE* out, std::FILE* err) {
  switch (command.Kind) {
    case CommandKind::Screen:
      if (!StandardStreamsAreTerminals()) {
        std::fputs("vorncalc: the screen needs a terminal on standard input and output; "
                   "use vorncalc --report for a pipe or a file\n", err);
        return 1;
      }
      StartTerminal();
      return RunCalculator();
    case CommandKind::Help:
      std::fputs(HelpText, out);
      return std::fflush(out) == 0 ? 0 : 1;
    case CommandKind::Version:
      std::fputs("vorncalc " VORN_VERSION "\n", out);
      return std::fflush(out) == 0 ? 0 : 1;
    case CommandKind::Usage:
      std::fprintf(err, "vorncalc: %s; %s\n", command.Problem.c_str(), UsageLine);
      return 2;
    case CommandKind::Report:
      return ReportDirectory(command, out, err);
  }
  return 2;
}
