/*
 * Turns the command line into a Command and carries it out, giving the exit status. For a report,
 * InDirectory enters the directory and calls back into RankDirectory, which loads the weights,
 * sums and averages the values files and ranks the options, in that order. The result stays in the
 * shared Calc and Loaded, from which RankedOptions copies it. FormatReport then builds the whole
 * text in memory and WriteOutput writes it in one go, so a ranking that fails leaves standard
 * output empty.
 */
#include "calc/batch_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "calc/calculator_run.h"
#include "calc/calculator_state.h"
#include "calc/explain_command.h"
#include "calc/ranking.h"
#include "calc/report.h"
#include "calc/scoring.h"
#include "model/text.h"
#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/terminal.h"

namespace {

const char* const UsageLine =
    "usage: vorncalc [--report [--format text|csv|json] | --explain [--format text|json|html] "
    "[--depth N] | --check [--strict]] [DIR]";

const char* const HelpText =
    "Usage: vorncalc [--report [--format text|csv|json] [DIR]]\n"
    "       vorncalc --explain [--format text|json|html] [--depth N] [DIR]\n"
    "       vorncalc --check [--strict] [DIR]\n"
    "Rank the options of a weighted evaluation by their scores, averaged over\n"
    "the values files (.VAL) of the evaluators, against the weights file (.WGT).\n"
    "\n"
    "With no arguments, runs on the 80x25 screen in the current directory.\n"
    "\n"
    "  --report          write the ranking to standard output instead: no title\n"
    "                    screen, no key waits; in DIR (default: the current\n"
    "                    directory)\n"
    "  --explain         write why the winner won and how sure that is: the\n"
    "                    ranking, each file's own scores, zeros and warnings,\n"
    "                    the contributions of the features, the spread of the\n"
    "                    file scores, the margin, the winner with each file left\n"
    "                    out, and the nearest weight and the smallest value\n"
    "                    changes that change the winner\n"
    "  --depth N         with --explain: contributions down to depth N (default\n"
    "                    1, the top-level features)\n"
    "  --check           look over the values files before a ranking: owner, size\n"
    "                    against the weights file, zeros, values outside 0 to\n"
    "                    100, copies of an earlier file\n"
    "  --strict          with --check: warnings count as failures too\n"
    "  --format FORMAT   text (the default), csv (--report only), json, or html\n"
    "                    (--explain only: one page to keep, print or mail)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 when DIR cannot be entered, when no weights\n"
    "file or no values file is found, or when the output cannot be written,\n"
    "and, with no option, when standard input or output is not a terminal;\n"
    "2 for a wrong command line; otherwise the code of the run-time error\n"
    "report (\"Runtime error N at PLACE.\"), for instance 100 for a values file\n"
    "that ends too soon. --check instead names such a file and gives 1, as it\n"
    "does for a file that does not fit the weights file (or, with --strict,\n"
    "for any warning).\n";

// A parse failure travels as an ordinary Command, so parsing prints nothing itself; RunCommand
// writes the problem and returns 2.
Command Usage(std::string problem) {
  Command command;
  command.Kind = CommandKind::Usage;
  command.Problem = std::move(problem);
  return command;
}

// Leaves `format` as it was when the name is unknown. All four names pass here; which mode takes
// which format is settled once the whole line has been read, because the mode may come after the
// format.
bool ParseFormat(const std::string& name, ReportFormat& format) {
  if (name == "text") {
    format = ReportFormat::Text;
  } else if (name == "csv") {
    format = ReportFormat::Csv;
  } else if (name == "json") {
    format = ReportFormat::Json;
  } else if (name == "html") {
    format = ReportFormat::Html;
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace {

// "--name VALUE" or "--name=VALUE"; false with a problem when VALUE is missing.
bool OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                 const std::string& option, std::string& value, std::string& problem) {
  const std::string& argument = arguments[i];
  if (argument == option) {
    if (i + 1 == arguments.size()) {
      problem = "option '" + option + "' needs an argument";
      return false;
    }
    // Moving the caller's index makes its loop skip the value. The next argument is taken whatever
    // it looks like: in "--format --report" the format name is "--report", which ParseFormat then
    // refuses.
    value = arguments[++i];
  } else {
    // Skips the name and its '=': for "--depth=3" that is 7 + 1 characters, leaving "3". The
    // caller must have matched the argument with Names first, or the cut falls in the wrong place.
    value = argument.substr(option.size() + 1);
  }
  return true;
}

// The '=' belongs to the compared prefix, so "--formats" is not taken for "--format". Searching
// backwards from position 0 tests the start of the string alone.
bool Names(const std::string& argument, const std::string& option) {
  return argument == option || argument.rfind(option + "=", 0) == 0;
}

// Digits only, so signs and blanks are refused. The limit of nine digits keeps the number at
// 999999999 or less, which std::stoi can hold in a 32-bit int without throwing. "007" gives 7; "0"
// is stored but still returns false.
bool ParseDepth(const std::string& text, int& depth) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  depth = std::stoi(text);
  return depth >= 1;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& arguments) {
  Command command;
  if (arguments.empty()) return command;
  std::string mode;  // the option that chose it
  std::string format, depth;
  bool strict = false;
  bool directoryGiven = false;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" counts as an operand, and so does everything after "--", which lets a directory
    // name begin with a dash.
    const bool isOption = !operandsOnly && argument.size() > 1 && argument[0] == '-';
    std::string problem;
    if (!isOption) {
      if (directoryGiven) return Usage("extra operand '" + argument + "'");
      command.Directory = argument;
      directoryGiven = true;
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "--help") {
      // Help and version return at once, so nothing after them is examined; a mistake earlier on
      // the line is still reported instead.
      command.Kind = CommandKind::Help;
      return command;
    } else if (argument == "--version") {
      command.Kind = CommandKind::Version;
      return command;
    } else if (argument == "--report" || argument == "--explain" || argument == "--check") {
      // Repeating the same mode is harmless; only two different ones clash.
      if (!mode.empty() && mode != argument) {
        return Usage("options '" + mode + "' and '" + argument + "' do not go together");
      }
      mode = argument;
    } else if (argument == "--strict") {
      strict = true;
    } else if (Names(argument, "--format")) {
      if (!OptionValue(arguments, i, "--format", format, problem)) return Usage(problem);
      ReportFormat parsed;
      // An empty name fails here, so a non-empty `format` after the loop means that the option was
      // given; ParseDepth does the same for `depth`. When an option is repeated, the last value
      // stands.
      if (!ParseFormat(format, parsed)) return Usage("unknown format '" + format + "'");
      command.Format = parsed;
    } else if (Names(argument, "--depth")) {
      if (!OptionValue(arguments, i, "--depth", depth, problem)) return Usage(problem);
      if (!ParseDepth(depth, command.Depth)) {
        return Usage("the depth must be a whole number from 1, not '" + depth + "'");
      }
    } else {
      return Usage("unrecognized option '" + argument + "'");
    }
  }
  // Arguments were given but none chose a mode, so each way out of this block is a usage error. A
  // stray option is named before the directory is blamed.
  if (mode.empty()) {
    if (!format.empty()) return Usage("option '--format' needs '--report' or '--explain'");
    if (!depth.empty()) return Usage("option '--depth' needs '--explain'");
    if (strict) return Usage("option '--strict' needs '--check'");
    return Usage("a directory needs '--report', '--explain' or '--check'");
  }
  if (!depth.empty() && mode != "--explain") return Usage("option '--depth' needs '--explain'");
  if (strict && mode != "--check") return Usage("option '--strict' needs '--check'");
  if (!format.empty() && mode == "--check") return Usage("option '--format' does not go with '--check'");
  // These two tests look at the parsed format, not at the text, so one that was never given is
  // judged by the default. Text and json pass both; csv is left to --report and html to --explain.
  if (mode == "--explain" && command.Format == ReportFormat::Csv) {
    return Usage("format 'csv' does not go with '--explain'");
  }
  if (mode == "--report" && command.Format == ReportFormat::Html) {
    return Usage("format 'html' does not go with '--report'");
  }
  command.Strict = strict;
  command.Kind = mode == "--report"    ? CommandKind::Report
                 : mode == "--explain" ? CommandKind::Explain
                                       : CommandKind::Check;
  return command;
}

// Call this after RankOptions. Here k is a rank: ScoreTotals is read by rank, while the name and
// the exact average are read by the option number in RankOrder. If RankOrder[1] is 3, the first
// entry takes name 3 but ScoreTotals[1].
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
  // For example, the name 5" pipe, long becomes "5"" pipe, long" with its outer quotes.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // Unsigned, because with a signed char the bytes of a UTF-8 sequence would be negative, fall
  // below 0x20 and be escaped as control characters. As it is, they pass through unchanged.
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
  // An empty ranking is written complete as "[]" here, which is why the closing bracket after the
  // loop is skipped for it.
  if (format == ReportFormat::Json) out += ranking.empty() ? "[]\n" : "[\n";
  for (std::size_t k = 0; k < ranking.size(); ++k) {
    const RankedOption& option = ranking[k];
    const std::string rank = std::to_string(k + 1);
    switch (format) {
      case ReportFormat::Text:
      case ReportFormat::Html:  // a page only for --explain: the command line refuses it here
        out += ToUtf8(ReportLine(option.Name, option.Score, option.Exact)) + "\n";
        break;
      case ReportFormat::Csv:
        // A score that is not finite appears as ScoreText words it, where JSON gets null.
        out += rank + "," + CsvField(ToUtf8(option.Name)) + "," +
               TrimLeft(ScoreText(option.Score, option.Exact)) + "\n";
        break;
      case ReportFormat::Json:
        // JSON allows no comma after the last element: with three options, k = 2 makes 3 < 3 false
        // and only the line end is added.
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
  // The weights come first because the values files are scored against the tree they load.
  if (!LoadDirectoryWeights(err)) return 1;
  SumValuesFiles();
  if (Calc.ValuesFileCount == 0) {
    std::fputs("No .VAL files found.\n", err);
    return 1;
  }
  AverageScoreTotals();
  RankOptions();
  return 0;
}

// What InDirectory hands to RankIn through its untyped pointer; RankIn casts back to this type, so
// the two must change together.
struct ReportRun {
  std::FILE* Err;
};

int RankIn(void* context) { return RankDirectory(static_cast<ReportRun*>(context)->Err); }

int ReportDirectory(const Command& command, std::FILE* out, std::FILE* err) {
  ReportRun run{err};
  // A non-zero status ends the command before anything is written. Otherwise the ranking is
  // already in memory, so it can be formatted after the return to the starting directory.
  if (int status = InDirectory(command.Directory, err, RankIn, &run)) return status;
  return WriteOutput(FormatReport(RankedOptions(), command.Format), out, err);
}

}  // namespace

// Uses the first match that FindFirst gives and does not look for others. PrepareScores walks the
// loaded tree, so it has to follow LoadWeightsFile. False means only that no weights file was
// found.
bool LoadDirectoryWeights(std::FILE* err) {
  DirectorySearch search;
  Text name;
  if (!FindFirst(search, "*.WGT", name)) {
    std::fputs("No .WGT file found.\n", err);
    return false;
  }
  Calc.Files.WeightsFileName = name;
  LoadWeightsFile(Calc.Files);
  PrepareScores(Loaded.TreeRoot);
  return true;
}

int InDirectory(const std::string& directory, std::FILE* err, int (*work)(void*), void* context) {
  // Holding the directory open, not its path, lets fchdir return even if it is renamed meanwhile.
  // If it cannot be opened, `home` is negative and the steps that use it are skipped.
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (chdir(directory.c_str()) != 0) {
    std::fprintf(err, "vorncalc: cannot enter directory '%s': %s\n", directory.c_str(),
                 std::strerror(errno));
    // Closed only after the message, since close may change the errno that the message reads.
    if (home >= 0) close(home);
    return 1;
  }
  int status = work(context);
  if (home >= 0) {
    // Failing to get back turns a success into 1, but a status that `work` already set is kept.
    if (fchdir(home) != 0) status = status == 0 ? 1 : status;
    close(home);
  }
  return status;
}

int WriteOutput(const std::string& text, std::FILE* out, std::FILE* err) {
  // fwrite may only fill the stream's buffer, so an error such as a full disk can first show in
  // fflush; both must succeed.
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
    std::fprintf(err, "vorncalc: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

int RunCommand(const Command& command, std::FILE* out, std::FILE* err) {
  switch (command.Kind) {
    case CommandKind::Screen:
      // Tested before StartTerminal, so a refused run never touches the terminal settings.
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
      // VORN_VERSION must be a string literal macro, because it is joined to its neighbours at
      // compile time.
      std::fputs("vorncalc " VORN_VERSION "\n", out);
      return std::fflush(out) == 0 ? 0 : 1;
    case CommandKind::Usage:
      std::fprintf(err, "vorncalc: %s; %s\n", command.Problem.c_str(), UsageLine);
      return 2;
    case CommandKind::Report:
      return ReportDirectory(command, out, err);
    case CommandKind::Explain:
      return RunExplain(command, out, err);
    case CommandKind::Check:
      return RunCheck(command, out, err);
  }
  // Each case above returns, so this is reached only by a Kind that has no case.
  return 2;
}
