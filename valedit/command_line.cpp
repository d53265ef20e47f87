/*
 * Turns the program's arguments into one run and its exit status. Parse reads them into a Command
 * without touching files or the terminal; a fault found there becomes a Command of kind Usage,
 * which carries the message. RunCommandLine then acts on the kind: it prints help or version
 * itself and hands the editor, export and import to their own functions, whose result is the exit
 * status. Its own error messages go to err, apart from the help and version on out.
 */
#include "valedit/command_line.h"

#include <cstring>
#include <optional>

#include "model/text.h"
#include "model/values_file.h"
#include "platform/terminal.h"
#include "valedit/editor_run.h"
#include "valedit/owner_text.h"
#include "valedit/sheet_commands.h"

namespace {

// Printed after the problem on the same line of err, with status 2.
const char* const UsageLine =
    "usage: vornval [--owner TEXT] [--force] [NAME.VAL] | --export [NAME.VAL] | --import SHEET.csv [NAME.VAL] "
    "[--owner TEXT] [--force]";

// Repeats rules that Parse and RunCommandLine apply, such as the exit codes 1 and 2, so a change
// there needs one here.
const char* const HelpText =
    "Usage: vornval [--owner TEXT] [--force] [NAME.VAL]\n"
    "  or:  vornval --export [NAME.VAL]\n"
    "  or:  vornval --import SHEET.csv [NAME.VAL] [--owner TEXT] [--force]\n"
    "Enter one evaluator's values, 0 to 100, for every option of a weighted\n"
    "evaluation and every leaf feature of its weights file (.WGT).\n"
    "\n"
    "Runs on the 80x25 screen in the current directory, which must hold the\n"
    "weights file. It edits NAME.VAL of that directory (created when it does\n"
    "not exist) or, without NAME, the first values file (.VAL) found there or,\n"
    "when there is none, a new one whose name it asks for. Alt-K shows the\n"
    "keys, Alt-S saves, Alt-Q quits.\n"
    "\n"
    "  --export            write the values as a sheet (CSV) to standard output:\n"
    "                      a header 'feature' and the options, then one row per\n"
    "                      leaf, its path from the top ('Cost > Price') and its\n"
    "                      values, and the leaves' notes and option texts in\n"
    "                      columns headed '#'; without NAME the first values file\n"
    "                      (with none, a sheet of empty cells to fill in). A cell\n"
    "                      that begins with = + - @ gets a leading apostrophe\n"
    "  --import SHEET.csv  read such a sheet and write NAME.VAL (without NAME the\n"
    "                      first values file) when every row and value is right:\n"
    "                      the same rows in the same order, whole numbers from 0\n"
    "                      to 100, an empty cell for 0; nothing is written when a\n"
    "                      fault is found (SHEET.csv:ROW:COLUMN: what is wrong).\n"
    "                      Commas, semicolons or tabs; UTF-8 or Windows-1252;\n"
    "                      columns headed '#' are passed over. SHEET.csv '-'\n"
    "                      reads standard input\n"
    "  --owner TEXT        the owner text (UTF-8, in code page 437) of a values\n"
    "                      file that the editor or --import creates; an existing\n"
    "                      file gets it in place of its own, and the program says\n"
    "                      so. Without it a new file gets the user's full name\n"
    "                      from the password database, else the login name (a\n"
    "                      character code page 437 lacks becomes '?'), and an\n"
    "                      existing one keeps its own\n"
    "  --force             take NAME.VAL although it is not a values file of the\n"
    "                      weights file (it has another size, or no header of a\n"
    "                      values file): the editor opens it all the same, --import\n"
    "                      replaces it; without it such a file is refused\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "NAME is a file of the current directory whose name ends in .VAL. A values\n"
    "file is written only as a regular file: a directory, FIFO, device or socket\n"
    "under its name (or at the end of its links) is always refused. The sheet\n"
    "must be a regular file (not a FIFO or a device) of at most 1 GiB.\n"
    "\n"
    "Exit status: 0 on every orderly end; 1 when standard input or output is\n"
    "not a terminal (for the editor), when code page 437 cannot hold the\n"
    "--owner text, when NAME.VAL is refused, or when --export or --import fails\n"
    "(no weights file, a file that cannot be read or written, a values file too\n"
    "short for the weights file, a fault in the sheet); 2 for a wrong command\n"
    "line; otherwise the code of the editor's run-time error report (\"Runtime\n"
    "error N at PLACE.\"), for instance 100 for a values file that ends too\n"
    "soon, or 24 when too many files are open to search the directory, or\n"
    "128 + the signal that ended it (the unsaved values are then in\n"
    "NAME.VAL.save).\n";

enum class Mode { Editor, Export, Import, Help, Version, Usage };

// What Parse found. The defaults describe a run without arguments: the editor, no name, no owner,
// no force.
struct Command {
  Mode Kind = Mode::Editor;
  Text ValuesFile;
  std::string Sheet;
  // Optional, so that "--owner=" (an empty text) differs from no option at all.
  std::optional<std::string> Owner;
  bool Force = false;
  std::string Problem;  // for Usage: what was wrong
};

Command Usage(std::string problem) {
  Command command;
  command.Kind = Mode::Usage;
  command.Problem = std::move(problem);
  return command;
}

bool EndsInVal(const std::string& name) {
  // The size test keeps the subtraction from wrapping round for names under four characters. The
  // letters' case does not matter: "a.val" passes.
  return name.size() >= 4 && UpperCase(name.substr(name.size() - 4)) == ".VAL";
}

// What is wrong with a values file's name; empty when it will do.
std::string NameProblem(const std::string& name) {
  // The directory part is looked for first, so "old/A" is told about its slash and not about its
  // ending.
  if (name.find('/') != std::string::npos) {
    return "'" + name + "' has a directory part; name a values file of the current directory";
  }
  if (!EndsInVal(name)) return "'" + name + "' is not the name of a values file (NAME.VAL)";
  if (name.size() > MaxTextLength) return "'" + name + "' is longer than 255 characters";
  return "";
}

// An option with its argument, as "--owner TEXT" or "--owner=TEXT"; false
// when `argument` is not that option.
bool OptionValue(const std::vector<std::string>& arguments, std::size_t& i, const char* option,
                 std::optional<std::string>& value, std::string& problem) {
  const std::string& argument = arguments[i];
  const std::size_t length = std::strlen(option);
  // A matching prefix is not enough: "--ownership" gets past this line and is turned away below,
  // as its next character is not '='.
  if (argument.compare(0, length, option) != 0) return false;
  if (argument.size() == length) {
    // Still answers true with the problem set, so that Parse reports the lack of an argument and
    // not an unrecognized option.
    if (i + 1 == arguments.size()) {
      problem = "option '" + std::string(option) + "' needs an argument";
    } else {
      // Advancing the caller's index keeps the loop from reading the argument again. It is taken
      // whatever it looks like: "--owner --force" makes "--force" the owner text.
      value = arguments[++i];
    }
    return true;
  }
  if (argument[length] != '=') return false;
  // Everything after the first '=' belongs to the value: "--owner=A=B" gives "A=B".
  value = argument.substr(length + 1);
  return true;
}

Command Parse(const std::vector<std::string>& arguments) {
  Command command;
  // A repeated --import or --owner keeps the last value, but a second file name is an error.
  std::optional<std::string> name, sheet;
  bool exportGiven = false;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string problem;
    // A lone "-" or an empty argument counts as an operand, and so does everything after "--",
    // which lets a name begin with '-'.
    if (operandsOnly || argument.size() < 2 || argument[0] != '-') {
      if (name) return Usage("extra operand '" + argument + "'");
      name = argument;
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "--help") {
      // Returns at once: "--help --bad" shows the help, while "--bad --help" is a usage error.
      command.Kind = Mode::Help;
      return command;
    } else if (argument == "--version") {
      command.Kind = Mode::Version;
      return command;
    } else if (argument == "--export") {
      exportGiven = true;
    } else if (argument == "--force") {
      command.Force = true;
    } else if (OptionValue(arguments, i, "--import", sheet, problem) ||
               OptionValue(arguments, i, "--owner", command.Owner, problem)) {
      if (!problem.empty()) return Usage(problem);
    } else {
      return Usage("unrecognized option '" + argument + "'");
    }
  }
  // These pairs are checked after the loop, so the order of the options does not matter.
  if (exportGiven && sheet) return Usage("options '--export' and '--import' exclude each other");
  if (command.Owner && exportGiven) return Usage("option '--owner' is not for '--export'");
  if (command.Force && exportGiven) return Usage("option '--force' is not for '--export'");
  if (name) {
    const std::string problem = NameProblem(*name);
    if (!problem.empty()) return Usage(problem);
    command.ValuesFile = *name;
  }
  if (exportGiven) command.Kind = Mode::Export;
  if (sheet) {
    command.Kind = Mode::Import;
    command.Sheet = *sheet;
  }
  return command;
}

int Print(std::FILE* out, const char* text) {
  std::fputs(text, out);
  // The text may still be in the buffer after fputs, so a full disk can show up here and turn into
  // status 1.
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  const Command command = Parse(arguments);
  std::optional<Text> owner;
  std::string problem;
  switch (command.Kind) {
    case Mode::Editor:
      // The owner text is converted before the terminal starts, so a refusal is printed as
      // ordinary output. Without --owner, emplace is not reached and owner stays empty, which
      // tells RunEditor that none was given.
      if (command.Owner && !OwnerTextFromUtf8(*command.Owner, owner.emplace(), problem)) {
        std::fprintf(err, "vornval: %s\n", problem.c_str());
        return 1;
      }
      // StartTerminal comes only after this test, so a run through a pipe ends with a message and
      // status 1 instead.
      if (!StandardStreamsAreTerminals()) {
        std::fputs("vornval: the editor needs a terminal on standard input and output\n", err);
        return 1;
      }
      OwnerText = UserOwnerText();
      StartTerminal();
      return RunEditor(command.ValuesFile, owner, command.Force);
    case Mode::Export:
      return ExportValues(command.ValuesFile, out, err);
    case Mode::Import:
      OwnerText = UserOwnerText();
      // Unlike the editor, import is handed the --owner text as typed, not yet converted to code
      // page 437.
      return ImportValues(command.Sheet, command.ValuesFile, command.Owner, command.Force, err);
    case Mode::Help:
      return Print(out, HelpText);
    case Mode::Version:
      // VORN_VERSION has to be a string literal, as the three parts are joined at compile time.
      return Print(out, "vornval " VORN_VERSION "\n");
    case Mode::Usage:
      break;
  }
  std::fprintf(err, "vornval: %s; %s\n", command.Problem.c_str(), UsageLine);
  return 2;
}
