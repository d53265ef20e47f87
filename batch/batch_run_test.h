// Test support for vorncalc's batch runs: a command line carried out in the
// test's process, with what it wrote to its two streams; a run-time error
// ends the process as the program ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/command_line.h"
#include "platform/run_error.h"

struct Outcome {
  int Status;
  std::string Out;
  std::string Err;
};

inline Outcome RunVorncalc(const std::vector<std::string>& arguments) {
  char* out = nullptr;
  char* err = nullptr;
  std::size_t outSize = 0, errSize = 0;
  std::FILE* outFile = open_memstream(&out, &outSize);
  std::FILE* errFile = open_memstream(&err, &errSize);
  RunStatus failure;
  const int status = RunCommand(ParseCommandLine(arguments), outFile, errFile, failure);
  std::fclose(outFile);
  std::fclose(errFile);
  Outcome run{status, std::string(out, outSize), std::string(err, errSize)};
  std::free(out);
  std::free(err);
  // A run-time error ends the process with its report, as in the program.
  EndOnFailure(failure);
  return run;
}
