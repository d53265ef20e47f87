/*
 * Builds weights and values files as byte strings, which WriteFileBytes can put on disk. The Put
 * functions append to one string, the larger pieces made from the smaller. A fixture tree goes
 * through PutChain, while the wide and deep files write their records and closing zeros directly,
 * so all three must keep to the same layout.
 */
#include "testing/weights_writer.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

void PutByte(std::string& out, int byte) { out.push_back(static_cast<char>(byte)); }

// Low byte first: in hexadecimal, 100 becomes 64 00 and -2 becomes FE FF.
void PutWord(std::string& out, std::int16_t word) {
  PutByte(out, word & 0xFF);
  PutByte(out, (static_cast<std::uint16_t>(word) >> 8) & 0xFF);
}

// Length byte, then the text in stored form (length byte again, characters).
void PutRepeated(std::string& out, const std::string& text) {
  // "Cost" gives 04 04 and its four characters. A text must stay within 255 bytes, as PutByte
  // keeps just the low eight bits.
  PutByte(out, static_cast<int>(text.size()));
  PutByte(out, static_cast<int>(text.size()));
  out += text;
}

void PutOptionList(std::string& out, const std::vector<std::string>& texts) {
  PutByte(out, static_cast<int>(texts.size()));
  for (const std::string& text : texts) PutRepeated(out, text);
}

void PutNodeRecord(std::string& out, const WeightsFixtureNode& node) {
  PutRepeated(out, node.Name);
  // Empty notes take a single 0, where PutRepeated would write two and shift all that follows.
  if (node.Notes.empty()) {
    PutByte(out, 0);
  } else {
    PutRepeated(out, node.Notes);
  }
  PutWord(out, node.Weight);
  if (node.OptionTexts.empty()) {
    PutByte(out, 0);
  } else {
    PutByte(out, 1);
    PutOptionList(out, node.OptionTexts);
  }
}

// Writes a sibling list: each node, its child chain, then the rest of the
// list; every chain ends with a 0 byte.
void PutChain(std::string& out, const std::vector<WeightsFixtureNode>& list) {
  struct Frame {
    const std::vector<WeightsFixtureNode>* List;
    std::size_t Index;
  };
  std::vector<Frame> stack{{&list, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Index == frame.List->size()) {
      PutByte(out, 0);
      stack.pop_back();
      continue;
    }
    // The index moves on before the push below, which may reallocate the stack and leave the frame
    // reference dangling; the node lives in the fixture and stays valid.
    const WeightsFixtureNode& node = (*frame.List)[frame.Index++];
    PutNodeRecord(out, node);
    stack.push_back({&node.Children, 0});
  }
}

const std::string FixtureBanner = "VORNWGT data file. Written by the test kit.";
const std::string FixtureValuesBanner = "VORNVAL data file. Written by the test kit.";

}  // namespace

std::string WeightsFileBytes(const WeightsFixture& fixture) {
  std::string out;
  PutByte(out, static_cast<int>(FixtureBanner.size()));
  out += FixtureBanner;
  PutByte(out, 0x1A);
  PutOptionList(out, fixture.Options);
  PutChain(out, fixture.Features);
  return out;
}

namespace {

std::string HeaderBytes(const std::vector<std::string>& options) {
  std::string out;
  PutByte(out, static_cast<int>(FixtureBanner.size()));
  out += FixtureBanner;
  PutByte(out, 0x1A);
  PutOptionList(out, options);
  return out;
}

}  // namespace

// A letter and a number, "F12". (Built by appending: GCC 12 warns falsely
// about "literal" + std::string.)
std::string NumberedName(char letter, int number) {
  std::string name(1, letter);
  name += std::to_string(number);
  return name;
}

std::string WideWeightsFileBytes(int count, const std::vector<std::string>& options) {
  std::string out = HeaderBytes(options);
  for (int i = 1; i <= count; ++i) {
    PutNodeRecord(out, {NumberedName('F', i), "", 100, {}, {}});
    PutByte(out, 0);  // no children
  }
  PutByte(out, 0);  // end of the top-level chain
  return out;
}

std::string DeepWeightsFileBytes(int depth, const std::vector<std::string>& options) {
  std::string out = HeaderBytes(options);
  for (int i = 1; i <= depth; ++i) PutNodeRecord(out, {NumberedName('L', i), "", 100, {}, {}});
  PutByte(out, 0);                               // the deepest node has no children
  // A depth of 3 ends in 1 + 3 = 4 zeros: no children for L3, then the ends of the lists holding
  // L3, L2 and L1.
  out.append(static_cast<std::size_t>(depth), '\0');  // each level's list ends
  return out;
}

std::string ValuesFileBytes(const std::string& owner, const std::vector<std::int16_t>& values) {
  std::string out;
  PutByte(out, static_cast<int>(FixtureValuesBanner.size()));
  out += FixtureValuesBanner;
  PutByte(out, 0x1A);
  PutRepeated(out, owner);
  // No count goes before the values, so a reader has to know how many to expect.
  for (std::int16_t value : values) PutWord(out, value);
  return out;
}

std::string HexBytes(const std::string& hex) {
  std::istringstream in(hex);
  std::string out;
  // Blanks separate the pairs; a pair such as "zz" makes stoi throw.
  for (std::string pair; in >> pair;) PutByte(out, std::stoi(pair, nullptr, 16));
  return out;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are handed over before
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

WeightsFixture PanelFixture() {
  WeightsFixture fixture;
  fixture.Options = {"A", "B"};
  WeightsFixtureNode cost{"Cost", "", 60, {}, {}};
  cost.Children.push_back({"Price", "", 70, {}, {}});
  cost.Children.push_back({"Upkeep", "per year", 30, {}, {}});
  // This stores a copy, so Price and Upkeep have to be added to cost first.
  fixture.Features.push_back(cost);
  fixture.Features.push_back({"Quality", "", 40, {"x", "y"}, {}});
  return fixture;
}
