#include "model/weights_file.h"

#include <fcntl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "model/stored_text.h"
#include "platform/run_error.h"

const Text WeightsFileBanner = "VORNWGT data file. Weights of the features.";

namespace {

constexpr const char* LoadPlace = "LoadWeightsFile";
constexpr const char* NodePlace = "ReadNode";
constexpr const char* ListPlace = "ReadOptionList";

// The open file and the first failure met in it. After a failure every
// read gives 0 bytes, so the walk of the node chain ends at once (a marker
// of 0 closes every open chain), and the failure is what the load answers:
// the same code and place at which the run-time error report used to stop.
struct WeightsInput {
  ByteFile File;
  RunStatus Failure;
  std::uint8_t OptionCount = 0;  // of the last option list read

  void Fail(int code, const char* operation) {
    if (!Failed(Failure)) Failure = {code, Text(operation) + " in " + File.Name};
  }
  void Read(void* destination, std::size_t count, const char* operation) {
    if (Failed(Failure)) {
      std::memset(destination, 0, count);
    } else if (int error = ReadBytes(File, destination, count)) {
      std::memset(destination, 0, count);
      Fail(error, operation);
    }
  }
};

// The few bytes between texts are taken straight from the file's buffer,
// which ReadBytes refills only at its end.
std::uint8_t NextByte(WeightsInput& input, const char* operation) {
  if (Failed(input.Failure)) return 0;
  if (const std::uint8_t* byte = TakeBuffered(input.File, 1)) return *byte;
  std::uint8_t value = 0;
  input.Read(&value, 1, operation);
  return value;
}

std::int16_t ReadWord(WeightsInput& input, const char* operation) {
  if (Failed(input.Failure)) return 0;
  if (const std::uint8_t* bytes = TakeBuffered(input.File, 2)) return DecodeWord(bytes);
  std::uint8_t bytes[2];
  input.Read(bytes, 2, operation);
  return DecodeWord(bytes);
}

// Reads past `count` bytes, failing for `operation` where fewer are left; at
// most a text in stored form.
void SkipBytes(WeightsInput& input, std::size_t count, const char* operation) {
  if (Failed(input.Failure) || TakeBuffered(input.File, count) != nullptr) return;
  std::uint8_t spare[1 + MaxTextLength];
  input.Read(spare, count, operation);
}

Text ReadText(WeightsInput& input, std::uint8_t length, const char* operation) {
  StoredTextSpare spare;
  std::size_t stored = 0;
  const std::uint8_t* text = ReadStoredBytes(input.File, length, operation, spare, stored, input.Failure);
  return Text(reinterpret_cast<const char*>(text), stored);
}

// An option list, keeping the texts in `list` or, where it is null, reading
// past them. A count above 9 fails with run-time error 201.
void ReadOptions(WeightsInput& input, OptionList* list) {
  std::uint8_t count = NextByte(input, ListPlace);
  if (count > MaxOptions) {
    input.Fail(RangeFaultCode, ListPlace);
    count = 0;
  }
  input.OptionCount = count;
  for (int option = 1; option <= count; ++option) {
    const std::uint8_t length = NextByte(input, ListPlace);
    if (list != nullptr) {
      (*list)[option] = ReadText(input, length, ListPlace);
    } else {
      SkipBytes(input, length + 1u, ListPlace);
    }
  }
}

// The node's own fields: name, notes, weight and option texts.
void ReadNodeRecord(WeightsInput& input, std::uint8_t length, FeatureNode* node) {
  node->Name = ReadText(input, length, NodePlace);
  const std::uint8_t notesLength = NextByte(input, NodePlace);
  if (notesLength == 0) {
    node->Notes.clear();
  } else {
    node->Notes = ReadText(input, notesLength, NodePlace);
  }
  node->Weight = ReadWord(input, NodePlace);
  node->Values = nullptr;
  if (NextByte(input, NodePlace) == 0) {
    node->OptionTexts = nullptr;
  } else {
    node->OptionTexts = NewOptionList();
    ReadOptions(input, node->OptionTexts);
  }
}

// The name as ReadText reads it, packed at the end of `names`.
void KeepName(WeightsInput& input, std::uint8_t length, FeatureNames& names) {
  StoredTextSpare spare;
  std::size_t stored = 0;
  const std::uint8_t* text = ReadStoredBytes(input.File, length, NodePlace, spare, stored, input.Failure);
  names.push_back(static_cast<char>(stored));
  names.insert(names.end(), text, text + stored);
}

// The same reads as ReadNodeRecord, keeping only the weight, and the name
// where `names` is given.
std::int16_t SkipNodeRecord(WeightsInput& input, std::uint8_t length, FeatureNames* names) {
  if (names != nullptr) {
    KeepName(input, length, *names);
  } else {
    SkipBytes(input, length + 1u, NodePlace);
  }
  const std::uint8_t notesLength = NextByte(input, NodePlace);
  if (notesLength != 0) SkipBytes(input, notesLength + 1u, NodePlace);
  const std::int16_t weight = ReadWord(input, NodePlace);
  if (NextByte(input, NodePlace) != 0) ReadOptions(input, nullptr);
  return weight;
}

// The order of the records of a node chain whose first name length has been
// read: a record, then its child chain (first byte 0: none), then the rest
// of its own chain (first byte 0: it was the last). `Records` reads a record
// and the bytes between records, and is told where the walk goes: to a
// first child, to a next sibling, or up out of a child chain that ended. A
// loop: the only stack is the count of chains open below the first.
template <typename Records>
void WalkChain(Records& records, std::uint8_t length) {
  std::size_t open = 0;
  for (;;) {
    records.Record(length);
    length = records.Marker();
    if (length != 0) {
      records.Child();
      ++open;
      continue;
    }
    for (;;) {
      length = records.Marker();
      if (length != 0) {
        records.Sibling();
        break;
      }
      if (open == 0) return;
      --open;
      records.Up();
    }
  }
}

// Builds the nodes, linking each new one to the last.
struct NodeBuilder {
  WeightsInput& Input;
  FeatureNode* Node;

  void Record(std::uint8_t length) { ReadNodeRecord(Input, length, Node); }
  std::uint8_t Marker() { return NextByte(Input, NodePlace); }
  void Child() { Node = AddChild(Node, ""); }
  void Sibling() { Node = AddSibling(Node, ""); }
  void Up() { Node = Node->Parent; }
};

// Keeps each record's shape. A shape's leaf and last flags are known only
// from the markers after the record, so the walk keeps the shape of the
// latest feature at each open depth.
struct ShapeReader {
  WeightsInput& Input;
  FeatureShapes& Shapes;
  FeatureNames* Names;  // null: the names are skipped
  std::vector<std::size_t> Latest;  // per depth, an index into Shapes
  std::int32_t Depth = 0;

  void Record(std::uint8_t length) {
    const std::int16_t weight = SkipNodeRecord(Input, length, Names);
    if (Latest.size() <= static_cast<std::size_t>(Depth)) Latest.resize(Depth + 1);
    Latest[Depth] = Shapes.size();
    Shapes.push_back({Depth, weight, true, true});
  }
  std::uint8_t Marker() { return NextByte(Input, NodePlace); }
  void Child() {
    Shapes[Latest[Depth]].Leaf = false;
    ++Depth;
  }
  void Sibling() { Shapes[Latest[Depth]].Last = false; }
  void Up() { --Depth; }
};

// Opens `name` in `directory`, reads the banner, the separator and the
// option names, hands a top-level chain that is not empty to `readChain`
// with its first name length, and closes the file. The option count is
// that of the last option list read, as a load has always left it.
template <typename ReadChain>
RunStatus ReadWeights(int directory, const Text& name, OptionList& optionNames, std::uint8_t& optionCount,
                      ReadChain readChain) {
  WeightsInput input;
  if (int error = OpenFileAt(input.File, directory, name, FileAccess::ReadOnly)) {
    return {error, Text(LoadPlace) + " in " + name};
  }
  std::uint8_t header[1 + MaxTextLength + 1];
  input.Read(header, 1 + WeightsFileBanner.size() + 1, LoadPlace);  // not examined
  ReadOptions(input, &optionNames);
  const std::uint8_t length = NextByte(input, LoadPlace);
  if (length != 0) readChain(input, length);
  optionCount = input.OptionCount;
  if (int error = CloseFile(input.File)) input.Fail(error, LoadPlace);
  return input.Failure;
}

}  // namespace

RunStatus ReadWeightsTree(int directory, const Text& name, OptionList& optionNames, std::uint8_t& optionCount,
                          FeatureNode*& root) {
  return ReadWeights(directory, name, optionNames, optionCount, [&root](WeightsInput& input, std::uint8_t length) {
    root = InitNode(NewNode(), "");
    NodeBuilder builder{input, root};
    WalkChain(builder, length);
  });
}

RunStatus ReadWeightsShapes(int directory, const Text& name, bool withNames, WeightsShapes& weights) {
  weights.Shapes.clear();
  weights.Names.clear();
  FeatureNames* names = withNames ? &weights.Names : nullptr;
  return ReadWeights(directory, name, weights.OptionNames, weights.OptionCount,
                     [&weights, names](WeightsInput& input, std::uint8_t length) {
                       ShapeReader reader{input, weights.Shapes, names, {}};
                       WalkChain(reader, length);
                     });
}

void LoadWeightsFile(Workspace& workspace) {
  const RunStatus status =
      ReadWeightsTree(AT_FDCWD, workspace.WeightsFileName, workspace.OptionNames, Loaded.OptionCount, Loaded.TreeRoot);
  if (Failed(status)) RunError(status.Code, status.Place);
}

void LoadWeightsShapes(Workspace& workspace, FeatureShapes& shapes, FeatureNames* names) {
  WeightsShapes weights;
  const RunStatus status = ReadWeightsShapes(AT_FDCWD, workspace.WeightsFileName, names != nullptr, weights);
  if (Failed(status)) RunError(status.Code, status.Place);
  Loaded.OptionCount = weights.OptionCount;
  workspace.OptionNames = weights.OptionNames;
  shapes = std::move(weights.Shapes);
  if (names != nullptr) *names = std::move(weights.Names);
}
