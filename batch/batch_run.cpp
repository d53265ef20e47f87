/*
 * Maps a parsed command to its run and its exit status: help and version go to `out`, a usage
 * problem to `err`, and the other runs are handed on with `failure`.
 */
#include "batch/batch_run.h"

#include "batch/explain_command.h"
#include "batch/report_command.h"

int RunCommand(const Command& command, std::FILE* out, std::FILE* err, RunStatus& failure) {
  switch (command.Kind) {
    case CommandKind::Screen:  // the program's main runs the screen itself
      return 2;
    case CommandKind::Help:
      std::fputs(HelpText, out);
      // Output is buffered, so a failed write may show only at the flush; it then gives status 1.
      return std::fflush(out) == 0 ? 0 : 1;
    case CommandKind::Version:
      std::fputs("vorncalc " VORN_VERSION "\n", out);
      return std::fflush(out) == 0 ? 0 : 1;
    case CommandKind::Usage:
      std::fprintf(err, "vorncalc: %s; %s\n", command.Problem.c_str(), UsageLine);
      return 2;
    case CommandKind::Report:
      return RunReport(command, out, err, failure);
    case CommandKind::Explain:
      return RunExplain(command, out, err, failure);
    case CommandKind::Check:
      return RunCheck(command, out, err, failure);
  }
  return 2;
}
