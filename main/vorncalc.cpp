// vorncalc: with no arguments the score calculator on the screen
// (calc/calculator_run.h); with --report, --explain or --check a run for
// scripts (batch/batch_run.h).
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/command_line.h"
#include "calc/calculator_run.h"
#include "platform/run_error.h"

int main(int argc, char** argv) {
  InstallMemoryGuard();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Command command = ParseCommandLine(arguments);
  if (command.Kind == CommandKind::Screen) EndProgram(RunCalculatorOnTerminal(stderr));
  RunStatus failure;
  const int status = RunCommand(command, stdout, stderr, failure);
  EndOnFailure(failure);
  EndProgram(status);
}
