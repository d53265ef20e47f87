// vornval: the values editor on the screen (valedit/command_line.h).
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "valedit/command_line.h"

int main(int argc, char** argv) {
  InstallMemoryGuard();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  EndProgram(RunCommandLine(arguments, stdout, stderr));
}
