#include "batch/command_line.h"

#include <string>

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
    "                    against the weights file, zeros, and the warnings of\n"
    "                    --explain: more bytes than the weights file needs,\n"
    "                    values outside 0 to 100, copies of an earlier file\n"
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
    "does for a file too short for the weights file (or, with --strict, for\n"
    "any warning).\n";

namespace {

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
    value = arguments[++i];
  } else {
    value = argument.substr(option.size() + 1);
  }
  return true;
}

bool Names(const std::string& argument, const std::string& option) {
  return argument == option || argument.rfind(option + "=", 0) == 0;
}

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
    const bool isOption = !operandsOnly && argument.size() > 1 && argument[0] == '-';
    std::string problem;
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
    } else if (argument == "--report" || argument == "--explain" || argument == "--check") {
      if (!mode.empty() && mode != argument) {
        return Usage("options '" + mode + "' and '" + argument + "' do not go together");
      }
      mode = argument;
    } else if (argument == "--strict") {
      strict = true;
    } else if (Names(argument, "--format")) {
      if (!OptionValue(arguments, i, "--format", format, problem)) return Usage(problem);
      ReportFormat parsed;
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
  if (mode.empty()) {
    if (!format.empty()) return Usage("option '--format' needs '--report' or '--explain'");
    if (!depth.empty()) return Usage("option '--depth' needs '--explain'");
    if (strict) return Usage("option '--strict' needs '--check'");
    return Usage("a directory needs '--report', '--explain' or '--check'");
  }
  if (!depth.empty() && mode != "--explain") return Usage("option '--depth' needs '--explain'");
  if (strict && mode != "--check") return Usage("option '--strict' needs '--check'");
  if (!format.empty() && mode == "--check") return Usage("option '--format' does not go with '--check'");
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

