// Test support for vornwgt: a command line carried out in the test's
// process, with what it wrote to its two streams.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "weights/command_line.h"

struct Outcome {
  int Status;
  std::string Out;
  std::string Err;
};

inline std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

inline Outcome Vornwgt(const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunWeightsCommand(ParseWeightsCommandLine(arguments), out, err);
  return {status, Contents(out), Contents(err)};
}
