// Shared by the fuzz targets and their replay test: reads one input, as a
// weights file or as a weights file and a values file, in this process, and
// checks what the readers made of it. A run-time error does not end the
// process here: it ends the input and is reported as its outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/weights_file.h"

// How a read ended: Code 0 when the file was read whole, otherwise the
// run-time error code and place the program would have reported.
struct ReadOutcome {
  int Code = 0;
  std::string Place;
};

struct InputResult {
  ReadOutcome Weights;
  ReadOutcome Values;                // the editor's reader; Code -1 when not read
  std::vector<std::string> Faults;   // broken promises; empty for a sound reading
};

// The names the input is written under, in a private temporary directory.
std::string WeightsInputPath();  // .../FUZZ.WGT
std::string ValuesInputPath();   // .../FUZZ.VAL

// The whole input is a weights file. A file that loads must give a
// well-formed tree, and the same tree when bytes follow its end; one that
// does not must end with code 100 or 201 at one of the reader's steps.
// Reading only the features' shapes must end the same way and give the
// tree's shapes.
InputResult ReadWeightsInput(const std::uint8_t* data, std::size_t size);

// Loads `bytes` as a weights file with the programs' reader, checked as
// ReadWeightsInput checks it; the tree stays in Loaded and the option names
// in `workspace`, for comparing them with what the bytes were written from.
InputResult LoadWeightsBytes(const std::string& bytes, Workspace& workspace);

// The first two bytes (little-endian) give the length of the weights file
// that follows them; the rest of the input is the values file. When the
// weights file loads, the values file is read by the editor's reader and by
// the calculator's: both must end alike and find the same values, a file
// that loads must save back to the same values and owner text, and its
// scores are computed.
InputResult ReadValuesInput(const std::uint8_t* data, std::size_t size);

// The input ReadValuesInput takes for a weights file and a values file.
std::string ValuesInput(const std::string& weights, const std::string& values);

// Prints the faults to standard error and aborts when there are any: the
// fuzz targets' way of reporting a finding.
void AbortOnFaults(const InputResult& result);
