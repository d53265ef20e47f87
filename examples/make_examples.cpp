// Writes the values files of the example directories: examples/panel (the
// small worked example) and examples/cars (four cars rated by three
// evaluators). Their weights files are built from the outlines beside them
// (panel.yaml, cars.yaml) with vornwgt.
//
//   make_examples EXAMPLES_DIRECTORY
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/weights_writer.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
  WriteFileBytes(path.string(), bytes);
  std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
}

void MakePanel(const fs::path& directory) {
  fs::create_directories(directory);
  // Price, Upkeep, Quality; options A and B.
  Write(directory / "JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  Write(directory / "JURY2.VAL", ValuesFileBytes("Panel", {60, 50, 60, 50, 90, 50}));
}

// One evaluator's values, leaf by leaf in file order, the four cars each:
// Purchase price, Fuel, Insurance, Servicing, Crash test, Assistance, Boot,
// Rear seats, Range, Comfort.
std::vector<std::int16_t> Values(const std::vector<std::vector<std::int16_t>>& leaves) {
  std::vector<std::int16_t> values;
  for (const std::vector<std::int16_t>& leaf : leaves) values.insert(values.end(), leaf.begin(), leaf.end());
  return values;
}

void MakeCars(const fs::path& directory) {
  fs::create_directories(directory);
  Write(directory / "ANNA.VAL",
        ValuesFileBytes("Anna", Values({{90, 70, 55, 30},
                                        {80, 65, 95, 35},
                                        {85, 75, 70, 45},
                                        {80, 65, 75, 40},
                                        {70, 95, 90, 70},
                                        {40, 90, 90, 75},
                                        {30, 95, 60, 85},
                                        {35, 90, 60, 90},
                                        {70, 90, 80, 55},
                                        {55, 80, 75, 85}})));
  Write(directory / "BORIS.VAL",
        ValuesFileBytes("Boris", Values({{85, 70, 60, 25},
                                         {75, 70, 90, 30},
                                         {90, 80, 70, 40},
                                         {85, 70, 80, 35},
                                         {65, 90, 95, 60},
                                         {35, 85, 85, 80},
                                         {40, 90, 55, 80},
                                         {30, 85, 65, 95},
                                         {65, 95, 85, 50},
                                         {60, 70, 80, 90}})));
  Write(directory / "CLARA.VAL",
        ValuesFileBytes("Clara", Values({{95, 65, 50, 20},
                                         {85, 60, 100, 25},
                                         {80, 70, 65, 50},
                                         {75, 60, 70, 45},
                                         {75, 100, 95, 75},
                                         {50, 95, 95, 70},
                                         {25, 100, 65, 90},
                                         {40, 95, 55, 85},
                                         {75, 85, 90, 60},
                                         {50, 85, 70, 80}})));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples EXAMPLES_DIRECTORY\n");
    return 2;
  }
  const fs::path root = argv[1];
  MakePanel(root / "panel");
  MakeCars(root / "cars");
  return 0;
}
