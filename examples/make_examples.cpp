// Writes the example directories: examples/panel (the small worked example)
// and examples/cars (four cars rated by three evaluators).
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
  Write(directory / "PANEL.WGT", WeightsFileBytes(PanelFixture()));
  // Price, Upkeep, Quality; options A and B.
  Write(directory / "JURY1.VAL", ValuesFileBytes("Panel", {80, 60, 40, 90, 70, 0}));
  Write(directory / "JURY2.VAL", ValuesFileBytes("Panel", {60, 50, 60, 50, 90, 50}));
}

WeightsFixtureNode Leaf(const std::string& name, std::int16_t weight, const std::string& notes,
                        std::vector<std::string> texts) {
  return {name, notes, weight, std::move(texts), {}};
}

WeightsFixtureNode Group(const std::string& name, std::int16_t weight, const std::string& notes,
                         std::vector<WeightsFixtureNode> children) {
  return {name, notes, weight, {}, std::move(children)};
}

// Weights add up to 100 under every parent and at the top level.
WeightsFixture Cars() {
  WeightsFixture cars;
  cars.Options = {"Aurora Compact", "Brisa Estate", "Corvan Hybrid", "Dalton SUV"};
  cars.Features = {
      Group("Costs", 35, "Five years of ownership, 15,000 km a year",
            {Leaf("Purchase price", 50, "Price on the road, with the options we need",
                  {"21,900", "27,400", "31,200", "38,500"}),
             Group("Running costs", 50, "",
                   {Leaf("Fuel or energy", 50, "Mixed driving, per 100 km",
                         {"5.4 l petrol", "6.3 l diesel", "4.1 l petrol, hybrid", "8.2 l petrol"}),
                    Leaf("Insurance", 20, "Quotes for the same driver",
                         {"410 a year", "480 a year", "520 a year", "690 a year"}),
                    Leaf("Servicing", 30, "Fixed-price plan over five years",
                         {"1,150", "1,400", "1,250", "1,900"})})}),
      Group("Safety", 25, "",
            {Leaf("Crash test rating", 60, "Latest independent test",
                  {"4 stars", "5 stars", "5 stars", "4 stars"}),
             Leaf("Driver assistance", 40, "Lane keeping, emergency braking, blind spot",
                  {"braking only", "full set", "full set", "full set, extra cost"})}),
      Group("Practicality", 25, "",
            {Group("Space", 55, "",
                   {Leaf("Boot volume", 60, "Seats up",
                         {"310 l", "620 l", "440 l", "560 l"}),
                    Leaf("Rear seats", 40, "Two adults over 1.80 m",
                         {"tight", "roomy", "fair", "roomy"})}),
             Leaf("Range per tank", 45, "Motorway, before the warning light",
                  {"780 km", "950 km", "870 km", "620 km"})}),
      Leaf("Comfort", 15, "Ride, noise and seats on a two-hour test drive", {}),
  };
  return cars;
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
  Write(directory / "CARS.WGT", WeightsFileBytes(Cars()));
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
