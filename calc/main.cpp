// vorncalc: with no arguments the score calculator on the screen; with
// --report the same ranking for scripts (see calc/batch_report.h).
#include <string>
#include <vector>

#include "calc/batch_report.h"
#include "platform/run_error.h"

int main(int argc, char** argv) {
  InstallMemoryGuard();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  EndProgram(RunCommand(ParseCommandLine(arguments), stdout, stderr));
}
