#include "model/values_file.h"

#include <algorithm>

#include "model/stored_text.h"
#include "platform/run_error.h"

const Text DefaultOwnerText = "VORNVAL evaluator";
const Text ValuesFileBanner = "VORNVAL data file. Values of the evaluator.";
Text OwnerText = DefaultOwnerText;

namespace {

constexpr const char* LoadPlace = "LoadValuesFile";
constexpr const char* ValuesPlace = "ReadTreeValues";

int WriteHeader(ByteFile& file) {
  const Text owner = CutText(OwnerText);
  Text header;
  header += static_cast<char>(ValuesFileBanner.size());
  header += ValuesFileBanner;
  header += static_cast<char>(HeaderSeparator);
  header += static_cast<char>(owner.size());
  header += static_cast<char>(owner.size());
  header += owner;
  return WriteBytes(file, header.data(), header.size());
}

// The whole file: header, then the values of every leaf.
int WriteValuesContents(ByteFile& file, const void*) {
  int error = WriteHeader(file);
  if (error == 0 && TreePresent()) error = WriteTreeValues(file, Loaded.TreeRoot);
  return error;
}

}  // namespace

void ResetValuesFileState() { OwnerText = DefaultOwnerText; }

ValueArray* InitValueArray(ValueArray* array) {
  for (int option = 1; option <= Loaded.OptionCount; ++option) (*array)[option] = 0;
  return array;
}

int WriteTreeValues(ByteFile& file, FeatureNode* node) {
  const int count = std::min<int>(Loaded.OptionCount, MaxOptions);
  std::uint8_t bytes[2 * MaxOptions];
  for (FeatureNode* leaf = node; leaf != nullptr; leaf = NextInWalk(leaf, node)) {
    if (!IsLeaf(leaf)) continue;
    for (int option = 1; option <= count; ++option) {
      EncodeWord((*leaf->Values)[option], bytes + 2 * (option - 1));
    }
    if (int error = WriteBytes(file, bytes, 2u * count)) return error;
  }
  return 0;
}

void ReadTreeValues(ByteFile& file, FeatureNode* node) {
  const int count = std::min<int>(Loaded.OptionCount, MaxOptions);
  std::uint8_t bytes[2 * MaxOptions];
  for (FeatureNode* leaf = node; leaf != nullptr; leaf = NextInWalk(leaf, node)) {
    if (!IsLeaf(leaf)) continue;
    // A leaf keeps its array: a new file's values overwrite the old ones.
    if (leaf->Values == nullptr) leaf->Values = NewValueArray();
    ValueArray& values = *InitValueArray(leaf->Values);
    MustReadBytes(file, bytes, 2u * count, ValuesPlace);
    for (int option = 1; option <= count; ++option) {
      values[option] = DecodeWord(bytes + 2 * (option - 1));
    }
  }
}

void CreateTreeValues(FeatureNode* node) {
  for (FeatureNode* leaf = node; leaf != nullptr; leaf = NextInWalk(leaf, node)) {
    if (!IsLeaf(leaf)) continue;
    if (leaf->Values == nullptr) leaf->Values = NewValueArray();
    InitValueArray(leaf->Values);
  }
}

namespace {

// Opens the file and reads its header, up to the first value.
void OpenValuesHeader(ByteFile& file, Workspace& workspace, FileAccess access) {
  MustOpenFile(file, workspace.ValuesFileName, access, LoadPlace);
  std::uint8_t header[1 + MaxTextLength + 1];
  MustReadBytes(file, header, 1 + ValuesFileBanner.size() + 1, LoadPlace);  // not examined
  OwnerText = ReadStoredText(file, MustReadByte(file, LoadPlace), LoadPlace);
}

}  // namespace

void LoadValuesFile(Workspace& workspace, FileAccess access) {
  ByteFile file;
  OpenValuesHeader(file, workspace, access);
  if (TreePresent()) ReadTreeValues(file, Loaded.TreeRoot);
  MustCloseFile(file, LoadPlace);
}

void LoadValuesOwner(Workspace& workspace, FileAccess access) {
  ByteFile file;
  OpenValuesHeader(file, workspace, access);
  MustCloseFile(file, LoadPlace);
}

SaveResult SaveValuesFile(Workspace& workspace) {
  SaveResult result = ReplaceFile(workspace.ValuesFileName, WriteValuesContents, nullptr);
  if (result.Code == 0) Loaded.Modified = false;
  return result;
}
