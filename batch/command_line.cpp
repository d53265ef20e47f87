/*
 * Turns the argument list into one Command in a single pass from left to right, then checks how
 * the options combine. Values are parsed as they are met, so a malformed value is reported before
 * a bad combination. The combination checks wait for the end of the pass because the mode may
 * stand after the options that depend on it. The first problem found ends the parse as a Command
 * of kind Usage, and nothing is printed here.
 */
#include "batch/command_line.h"

#include <cstdint>
#include <string>
#include <utility>

// Has no line end of its own, unlike HelpText, so whoever prints it adds one. The extern
// declaration in the header gives both constants external linkage; a const pointer defined without
// it would be private to this source file.
const char* const UsageLine =
    "usage: vorncalc [--report [--format text|csv|json] | --explain [--format text|json|html] "
    "[--brief] [--depth N] [--samples N] [--seed S] [--spread P] | --check [--strict]] [DIR]";

// The defaults and limits named here are plain text, so a change to the defaults of Command, to
// the parsers or to the combination checks has to be repeated by hand.
const char* const HelpText =
    "Usage: vorncalc [--report [--format text|csv|json] [DIR]]\n"
    "       vorncalc --explain [--format text|json|html] [--brief] [--depth N]\n"
    "                [--samples N] [--seed S] [--spread P] [DIR]\n"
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
    "                    out, the nearest weight and the smallest value changes\n"
    "                    that change the winner, each weight moved from 0 to\n"
    "                    its group's sum with the others rescaled, and how often\n"
    "                    each option comes first when the weights or the files\n"
    "                    are drawn again at random\n"
    "  --brief           with --explain as text: the verdict, the ranking and the\n"
    "                    cells where the evaluators disagree most, nothing more\n"
    "  --depth N         with --explain: contributions down to depth N (default\n"
    "                    1, the top-level features)\n"
    "  --samples N       with --explain: samples per model (default 10000; 0 for\n"
    "                    none)\n"
    "  --seed S          with --explain: the seed of the samples (default 1); the\n"
    "                    same seed gives the same figures\n"
    "  --spread P        with --explain: how far the weights drawn near the\n"
    "                    panel's own may lie from them, in points (default 10)\n"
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

// Starts from a fresh Command, so whatever was parsed before the problem is dropped and only Kind
// and Problem carry information.
Command Usage(std::string problem) {
  Command command;
  command.Kind = CommandKind::Usage;
  command.Problem = std::move(problem);
  return command;
}

// Matches the exact lower-case names and leaves `format` unset on false. Whether the format suits
// the mode is decided later, once the mode is known.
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
  // Names must have matched before the call: the argument is then either the option itself or the
  // option, "=" and the value.
  const std::string& argument = arguments[i];
  if (argument == option) {
    if (i + 1 == arguments.size()) {
      problem = "option '" + option + "' needs an argument";
      return false;
    }
    // Moving the caller's index on keeps the main loop from reading the value as an argument of
    // its own. The value is taken even when it begins with a dash: "--depth --brief" hands
    // "--brief" to ParseDepth, which refuses it.
    value = arguments[++i];
  } else {
    // For "--depth=3" this cuts 7 + 1 characters and leaves "3"; "--depth=" leaves an empty value,
    // which the parsers refuse.
    value = argument.substr(option.size() + 1);
  }
  return true;
}

// The "=" belongs to the prefix, so "--formats" does not pass for "--format".
bool Names(const std::string& argument, const std::string& option) {
  return argument == option || argument.rfind(option + "=", 0) == 0;
}

// Refuses empty text, signs and blanks. The limit on the length, in which leading zeros count, is
// what keeps the conversions in ParseSamples and ParseSpread from overflowing.
bool WholeDigits(const std::string& text, std::size_t most) {
  return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}

// From 0 to 1,000,000,000.
bool ParseSamples(const std::string& text, std::int64_t& samples) {
  // Ten digits are what the upper limit needs; even 9999999999 fits 64 bits, so stoll cannot throw
  // and the range is tested afterwards.
  if (!WholeDigits(text, 10)) return false;
  samples = std::stoll(text);
  return samples <= 1000000000;
}

// Any whole number from 0 to 2^64 - 1.
bool ParseSeed(const std::string& text, std::uint64_t& seed) {
  // The largest seed has 20 digits, but so do numbers beyond 64 bits, hence the test at each digit
  // below.
  if (!WholeDigits(text, 20)) return false;
  std::uint64_t value = 0;
  for (char digit : text) {
    const std::uint64_t d = static_cast<std::uint64_t>(digit - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. After
    // 1844674407370955161 a last digit 5 still passes, while 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - d) / 10) return false;
    value = value * 10 + d;
  }
  seed = value;
  return true;
}

// Points from 0 to 10000, with at most 6 decimals: "10", "2.5".
bool ParseSpread(const std::string& text, double& spread) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string decimals = point == std::string::npos ? "" : text.substr(point + 1);
  // Digits are needed on both sides of a point, so "2." and ".5" are refused; a second point lands
  // in the decimals and fails there. What reaches stod therefore has no sign, exponent or "inf".
  if (!WholeDigits(whole, 5) || (point != std::string::npos && !WholeDigits(decimals, 6))) return false;
  spread = std::stod(text);
  // Five digits allow up to 99999, so the range still needs its own test; "10000.5" fails here.
  return spread <= 10000;
}

// Nine digits at most keep stoi within a 32-bit int; 0 is refused because the top level counts as
// depth 1.
bool ParseDepth(const std::string& text, int& depth) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  depth = std::stoi(text);
  return depth >= 1;
}

}  // namespace

// With no arguments the default Command stands, the only way to the Screen run. An option given
// twice keeps its last value, but a second directory or a different second mode is a problem.
Command ParseCommandLine(const std::vector<std::string>& arguments) {
  Command command;
  if (arguments.empty()) return command;
  std::string mode;  // the option that chose it
  // The raw texts are kept beside the parsed values to tell "--depth 1" from no --depth at all.
  // The parsers refuse empty values, so after the loop a non-empty text means that the option was
  // given.
  std::string format, depth, samples, seed, spread;
  bool strict = false, brief = false;
  bool directoryGiven = false;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument count as operands, as does everything after "--", which
    // lets a directory name begin with a dash.
    const bool isOption = !operandsOnly && argument.size() > 1 && argument[0] == '-';
    std::string problem;
    if (!isOption) {
      if (directoryGiven) return Usage("extra operand '" + argument + "'");
      command.Directory = argument;
      directoryGiven = true;
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "--help") {
      // Ends the parse at once: later arguments are not looked at and no combination is checked,
      // but a problem in an earlier argument has already won.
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
    } else if (argument == "--brief") {
      brief = true;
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
    } else if (Names(argument, "--samples")) {
      if (!OptionValue(arguments, i, "--samples", samples, problem)) return Usage(problem);
      if (!ParseSamples(samples, command.Sampling.Samples)) {
        return Usage("the samples must be a whole number from 0 to 1000000000, not '" + samples + "'");
      }
    } else if (Names(argument, "--seed")) {
      if (!OptionValue(arguments, i, "--seed", seed, problem)) return Usage(problem);
      if (!ParseSeed(seed, command.Sampling.Seed)) {
        return Usage("the seed must be a whole number from 0 to 18446744073709551615, not '" + seed + "'");
      }
    } else if (Names(argument, "--spread")) {
      if (!OptionValue(arguments, i, "--spread", spread, problem)) return Usage(problem);
      if (!ParseSpread(spread, command.Sampling.Spread)) {
        return Usage("the spread must be a number of points from 0 to 10000, not '" + spread + "'");
      }
    } else {
      return Usage("unrecognized option '" + argument + "'");
    }
  }
  // An empty mode differs from "--explain" too, so this also covers a sampling option given with
  // no mode.
  const std::pair<const char*, const std::string*> sampling[] = {
      {"--samples", &samples}, {"--seed", &seed}, {"--spread", &spread}};
  for (const auto& [option, value] : sampling) {
    if (!value->empty() && mode != "--explain") return Usage(std::string("option '") + option + "' needs '--explain'");
  }
  // Arguments were given but none chose a mode; each case names the mode that is lacking, and none
  // falls back to the screen.
  if (mode.empty()) {
    if (!format.empty()) return Usage("option '--format' needs '--report' or '--explain'");
    if (!depth.empty()) return Usage("option '--depth' needs '--explain'");
    if (strict) return Usage("option '--strict' needs '--check'");
    if (brief) return Usage("option '--brief' needs '--explain'");
    return Usage("a directory needs '--report', '--explain' or '--check'");
  }
  if (!depth.empty() && mode != "--explain") return Usage("option '--depth' needs '--explain'");
  if (strict && mode != "--check") return Usage("option '--strict' needs '--check'");
  if (brief && mode != "--explain") return Usage("option '--brief' needs '--explain'");
  // Tests the parsed format, so an explicit "--format text" goes with --brief, whereas the next
  // check refuses any --format with --check, text included.
  if (brief && command.Format != ReportFormat::Text) return Usage("option '--brief' goes with the text only");
  if (!format.empty() && mode == "--check") return Usage("option '--format' does not go with '--check'");
  if (mode == "--explain" && command.Format == ReportFormat::Csv) {
    return Usage("format 'csv' does not go with '--explain'");
  }
  if (mode == "--report" && command.Format == ReportFormat::Html) {
    return Usage("format 'html' does not go with '--report'");
  }
  command.Strict = strict;
  command.Brief = brief;
  // The mode can only be one of three here, so what is neither of the first two is --check.
  command.Kind = mode == "--report"    ? CommandKind::Report
                 : mode == "--explain" ? CommandKind::Explain
                                       : CommandKind::Check;
  return command;
}

