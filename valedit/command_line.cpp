#include "valedit/command_line.h"

#include "platform/terminal.h"
#include "valedit/editor_run.h"

namespace {

const char* const UsageLine = "usage: vornval [--help] [--version]";

const char* const HelpText =
    "Usage: vornval\n"
    "Enter one evaluator's values, 0 to 100, for every option of a weighted\n"
    "evaluation and every leaf feature of its weights file (.WGT).\n"
    "\n"
    "Runs on the 80x25 screen in the current directory, which must hold the\n"
    "weights file. It edits the first values file (.VAL) found there or, when\n"
    "there is none, a new one whose name it asks for. Alt-K shows the keys,\n"
    "Alt-S saves, Alt-Q quits.\n"
    "\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 on every orderly end; 1 when standard input or output is\n"
    "not a terminal; 2 for a wrong command line;\n"
    "otherwise the code of the run-time error report (\"Runtime error N at\n"
    "PLACE.\"), for instance 100 for a values file that ends too soon.\n";

int Print(std::FILE* out, const char* text) {
  std::fputs(text, out);
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.empty()) {
    if (!StandardStreamsAreTerminals()) {
      std::fputs("vornval: the editor needs a terminal on standard input and output\n", err);
      return 1;
    }
    StartTerminal();
    return RunEditor();
  }
  const std::string& first = arguments.front();
  if (first == "--help") return Print(out, HelpText);
  if (first == "--version") return Print(out, "vornval " VORN_VERSION "\n");
  const bool option = first.size() > 1 && first[0] == '-';
  std::fprintf(err, "vornval: %s '%s'; %s\n", option ? "unrecognized option" : "extra operand",
               first.c_str(), UsageLine);
  return 2;
}
