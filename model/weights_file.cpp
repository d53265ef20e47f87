#include "model/weights_file.h"

#include "model/stored_text.h"
#include "platform/run_error.h"

const Text WeightsFileBanner = "VORNWGT data file. Weights of the features.";

namespace {

constexpr const char* LoadPlace = "LoadWeightsFile";
constexpr const char* NodePlace = "ReadNode";
constexpr const char* ListPlace = "ReadOptionList";

std::int16_t ReadWord(ByteFile& file, const char* operation) {
  std::uint8_t bytes[2];
  MustReadBytes(file, bytes, 2, operation);
  return DecodeWord(bytes);
}

// The node's own fields: name, notes, weight and option texts.
void ReadNodeRecord(ByteFile& file, std::uint8_t length, FeatureNode* node) {
  node->Name = ReadStoredText(file, length, NodePlace);
  const std::uint8_t notesLength = MustReadByte(file, NodePlace);
  node->Notes = notesLength == 0 ? Text() : ReadStoredText(file, notesLength, NodePlace);
  node->Weight = ReadWord(file, NodePlace);
  node->Values = nullptr;
  if (MustReadByte(file, NodePlace) == 0) {
    node->OptionTexts = nullptr;
  } else {
    node->OptionTexts = NewOptionList();
    ReadOptionList(file, *node->OptionTexts);
  }
}

}  // namespace

void LoadWeightsFile(Workspace& workspace) {
  ByteFile file;
  MustOpenFile(file, workspace.WeightsFileName, FileAccess::ReadOnly, LoadPlace);
  std::uint8_t header[1 + MaxTextLength + 1];
  MustReadBytes(file, header, 1 + WeightsFileBanner.size() + 1, LoadPlace);  // not examined
  ReadOptionList(file, workspace.OptionNames);
  const std::uint8_t length = MustReadByte(file, LoadPlace);
  if (length != 0) {
    Loaded.TreeRoot = InitNode(NewNode(), "");
    ReadNode(file, length, Loaded.TreeRoot);
  }
  MustCloseFile(file, LoadPlace);
}

// The records stand in pre-order and every chain ends with a 0 byte, so the
// Parent links are the only stack needed: after a node's child marker comes
// either its first child or, once its subtree is complete, its sibling
// marker; a 0 sibling marker closes the list and returns to the parent,
// whose own sibling marker follows.
void ReadNode(ByteFile& file, std::uint8_t length, FeatureNode* node) {
  const FeatureNode* const listParent = node->Parent;
  for (;;) {
    ReadNodeRecord(file, length, node);
    length = MustReadByte(file, NodePlace);
    if (length != 0) {
      node = AddChild(node, "");
      continue;
    }
    for (;;) {
      length = MustReadByte(file, NodePlace);
      if (length != 0) {
        node = AddSibling(node, "");
        break;
      }
      if (node->Parent == listParent) return;
      node = node->Parent;
    }
  }
}

void ReadOptionList(ByteFile& file, OptionList& list) {
  const std::uint8_t count = MustReadByte(file, ListPlace);
  if (count > MaxOptions) RunError(RangeFaultCode, Text(ListPlace) + " in " + file.Name);
  Loaded.OptionCount = count;
  for (int option = 1; option <= count; ++option) {
    list[option] = ReadStoredText(file, MustReadByte(file, ListPlace), ListPlace);
  }
}
