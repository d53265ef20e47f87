#include "model/weights_file.h"

#include <vector>

#include "model/stored_text.h"
#include "platform/run_error.h"

const Text WeightsFileBanner = "VORNWGT data file. Weights of the features.";

namespace {

constexpr const char* LoadPlace = "LoadWeightsFile";
constexpr const char* NodePlace = "ReadNode";
constexpr const char* ListPlace = "ReadOptionList";

// The few bytes between texts are taken straight from the file's buffer,
// which ReadBytes refills only at its end.
std::uint8_t NextByte(ByteFile& file, const char* operation) {
  if (const std::uint8_t* byte = TakeBuffered(file, 1)) return *byte;
  return MustReadByte(file, operation);
}

std::int16_t ReadWord(ByteFile& file, const char* operation) {
  if (const std::uint8_t* bytes = TakeBuffered(file, 2)) return DecodeWord(bytes);
  std::uint8_t bytes[2];
  MustReadBytes(file, bytes, 2, operation);
  return DecodeWord(bytes);
}

// Reads past `count` bytes, with the report for `operation` where fewer are
// left; at most a text in stored form.
void SkipBytes(ByteFile& file, std::size_t count, const char* operation) {
  if (TakeBuffered(file, count) != nullptr) return;
  std::uint8_t spare[1 + MaxTextLength];
  MustReadBytes(file, spare, count, operation);
}

// ReadOptionList, keeping the texts in `list` or, where it is null, reading
// past them.
void ReadOptions(ByteFile& file, OptionList* list) {
  const std::uint8_t count = NextByte(file, ListPlace);
  if (count > MaxOptions) RunError(RangeFaultCode, Text(ListPlace) + " in " + file.Name);
  Loaded.OptionCount = count;
  for (int option = 1; option <= count; ++option) {
    const std::uint8_t length = NextByte(file, ListPlace);
    if (list != nullptr) {
      (*list)[option] = ReadStoredText(file, length, ListPlace);
    } else {
      SkipBytes(file, length + 1u, ListPlace);
    }
  }
}

// The node's own fields: name, notes, weight and option texts.
void ReadNodeRecord(ByteFile& file, std::uint8_t length, FeatureNode* node) {
  node->Name = ReadStoredText(file, length, NodePlace);
  const std::uint8_t notesLength = NextByte(file, NodePlace);
  if (notesLength == 0) {
    node->Notes.clear();
  } else {
    node->Notes = ReadStoredText(file, notesLength, NodePlace);
  }
  node->Weight = ReadWord(file, NodePlace);
  node->Values = nullptr;
  if (NextByte(file, NodePlace) == 0) {
    node->OptionTexts = nullptr;
  } else {
    node->OptionTexts = NewOptionList();
    ReadOptions(file, node->OptionTexts);
  }
}

// The name as ReadStoredText reads it, packed at the end of `names`.
void KeepName(ByteFile& file, std::uint8_t length, FeatureNames& names) {
  StoredTextSpare spare;
  std::size_t stored = 0;
  const std::uint8_t* text = ReadStoredBytes(file, length, NodePlace, spare, stored);
  names.push_back(static_cast<char>(stored));
  names.insert(names.end(), text, text + stored);
}

// The same reads as ReadNodeRecord, keeping only the weight, and the name
// where `names` is given.
std::int16_t SkipNodeRecord(ByteFile& file, std::uint8_t length, FeatureNames* names) {
  if (names != nullptr) {
    KeepName(file, length, *names);
  } else {
    SkipBytes(file, length + 1u, NodePlace);
  }
  const std::uint8_t notesLength = NextByte(file, NodePlace);
  if (notesLength != 0) SkipBytes(file, notesLength + 1u, NodePlace);
  const std::int16_t weight = ReadWord(file, NodePlace);
  if (NextByte(file, NodePlace) != 0) ReadOptions(file, nullptr);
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
  ByteFile& File;
  FeatureNode* Node;

  void Record(std::uint8_t length) { ReadNodeRecord(File, length, Node); }
  std::uint8_t Marker() { return NextByte(File, NodePlace); }
  void Child() { Node = AddChild(Node, ""); }
  void Sibling() { Node = AddSibling(Node, ""); }
  void Up() { Node = Node->Parent; }
};

// Keeps each record's shape. A shape's leaf and last flags are known only
// from the markers after the record, so the walk keeps the shape of the
// latest feature at each open depth.
struct ShapeReader {
  ByteFile& File;
  FeatureShapes& Shapes;
  FeatureNames* Names;  // null: the names are skipped
  std::vector<std::size_t> Latest;  // per depth, an index into Shapes
  std::int32_t Depth = 0;

  void Record(std::uint8_t length) {
    const std::int16_t weight = SkipNodeRecord(File, length, Names);
    if (Latest.size() <= static_cast<std::size_t>(Depth)) Latest.resize(Depth + 1);
    Latest[Depth] = Shapes.size();
    Shapes.push_back({Depth, weight, true, true});
  }
  std::uint8_t Marker() { return NextByte(File, NodePlace); }
  void Child() {
    Shapes[Latest[Depth]].Leaf = false;
    ++Depth;
  }
  void Sibling() { Shapes[Latest[Depth]].Last = false; }
  void Up() { --Depth; }
};

// Opens the file, reads the banner, the separator and the option names,
// hands a top-level chain that is not empty to `readChain` with its first
// name length, and closes the file.
template <typename ReadChain>
void ReadWeights(Workspace& workspace, ReadChain readChain) {
  ByteFile file;
  MustOpenFile(file, workspace.WeightsFileName, FileAccess::ReadOnly, LoadPlace);
  std::uint8_t header[1 + MaxTextLength + 1];
  MustReadBytes(file, header, 1 + WeightsFileBanner.size() + 1, LoadPlace);  // not examined
  ReadOptionList(file, workspace.OptionNames);
  const std::uint8_t length = NextByte(file, LoadPlace);
  if (length != 0) readChain(file, length);
  MustCloseFile(file, LoadPlace);
}

}  // namespace

void LoadWeightsFile(Workspace& workspace) {
  ReadWeights(workspace, [](ByteFile& file, std::uint8_t length) {
    Loaded.TreeRoot = InitNode(NewNode(), "");
    ReadNode(file, length, Loaded.TreeRoot);
  });
}

void LoadWeightsShapes(Workspace& workspace, FeatureShapes& shapes, FeatureNames* names) {
  shapes.clear();
  if (names != nullptr) names->clear();
  ReadWeights(workspace, [&shapes, names](ByteFile& file, std::uint8_t length) {
    ShapeReader reader{file, shapes, names, {}};
    WalkChain(reader, length);
  });
}

void ReadNode(ByteFile& file, std::uint8_t length, FeatureNode* node) {
  NodeBuilder builder{file, node};
  WalkChain(builder, length);
}

void ReadOptionList(ByteFile& file, OptionList& list) { ReadOptions(file, &list); }
