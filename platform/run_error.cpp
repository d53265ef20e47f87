/*
 * Ends the process through std::_Exit, which runs no exit handlers or destructors and need not
 * flush streams, so output is flushed by hand beforehand.
 */
#include "platform/run_error.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/terminal.h"

namespace {
RunErrorHook Hook = nullptr;
}  // namespace

void SetRunErrorHook(RunErrorHook hook) { Hook = hook; }

void RunError(int code, const Text& place) {
  if (Hook != nullptr) Hook(code, place);
  RestoreTerminal();
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %d at %s.\n", code, place.c_str());
  std::fflush(stderr);
  std::_Exit(code);
}

void EndOnFailure(const RunStatus& status) {
  if (Failed(status)) RunError(status.Code, status.Place);
}

void EndProgram(int status) {
  RestoreTerminal();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

namespace {
// operator new tries again whenever its handler returns; RunError does not return, so that loop
// ends here.
void OutOfMemory() { RunError(MemoryFaultCode, "memory request"); }
}  // namespace

void InstallMemoryGuard() { std::set_new_handler(OutOfMemory); }
