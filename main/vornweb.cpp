// vornweb: invitations to rate in a browser, and the server of the forms.
#include <string>
#include <vector>

#include "platform/run_error.h"
#include "web/web_commands.h"

int main(int argc, char** argv) {
  InstallMemoryGuard();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunWebCommand(arguments, stdout, stderr);
}
