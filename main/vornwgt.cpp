// vornwgt: the weights file of a decision from an outline in YAML, and back.
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "weights/command_line.h"

int main(int argc, char** argv) {
  InstallMemoryGuard();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunWeightsCommand(ParseWeightsCommandLine(arguments), stdout, stderr);
}
