// Test support: writes weights files from readable code, the way the
// separate weights editor lays them out, and values files byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WeightsFixtureNode {
  std::string Name;
  std::string Notes;
  std::int16_t Weight = 100;
  std::vector<std::string> OptionTexts;  // empty: no option texts
  std::vector<WeightsFixtureNode> Children;
};

struct WeightsFixture {
  std::vector<std::string> Options;
  std::vector<WeightsFixtureNode> Features;  // the top-level features
};

// A 43-character banner followed by the separator, the option list and the
// node chain. Nodes are written with an explicit stack, so deep fixtures work.
std::string WeightsFileBytes(const WeightsFixture& fixture);

// Header (banner, separator, owner text) followed by the values as 16-bit
// little-endian numbers, in the order given.
std::string ValuesFileBytes(const std::string& owner, const std::vector<std::int16_t>& values);

// Large files, written straight to bytes (no fixture tree in memory):
// `count` top-level leaves named "F1", "F2", ...; or a chain `depth` levels
// deep, "L1" whose only child is "L2" and so on down to one leaf. Every node
// has weight 100 and no notes or option texts.
std::string WideWeightsFileBytes(int count, const std::vector<std::string>& options);
std::string DeepWeightsFileBytes(int depth, const std::vector<std::string>& options);

// Bytes from hexadecimal pairs separated by blanks: "02 01 01 41".
std::string HexBytes(const std::string& hex);

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// The worked example: options A and B; Cost (60) with Price (70) and Upkeep
// (30, notes "per year"); Quality (40) with option texts x and y.
WeightsFixture PanelFixture();
