#include "model/values_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "model/stored_text.h"
#include "platform/run_error.h"

const Text DefaultOwnerText = "VORNVAL evaluator";
const Text ValuesFileBanner = "VORNVAL data file. Values of the evaluator.";
Text OwnerText = DefaultOwnerText;

namespace {

constexpr const char* LoadPlace = "LoadValuesFile";
constexpr const char* ValuesPlace = "ReadTreeValues";

// A name in the same directory as `name`, hidden, and not ending in ".VAL"
// so that no search for values files meets it; its last six characters are
// replaced when the file is made.
Text TemporaryNameFor(const Text& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t baseStart = slash == Text::npos ? 0 : slash + 1;
  // Keeps the whole name within the 255 bytes a directory entry may have.
  const Text base = name.substr(baseStart, 240);
  return name.substr(0, baseStart) + "." + base + ".tmp-XXXXXX";
}

// The permission bits the saved file gets: the old file's, or those of a new
// file under the current umask.
unsigned ModeFor(const Text& name) {
  struct stat status;
  if (stat(name.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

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

SaveResult Failure(int code, int systemError, const char* operation) {
  return SaveResult{code, systemError, operation};
}

SaveResult WriteWholeFile(ByteFile& file) {
  int error = WriteHeader(file);
  if (error == 0 && TreePresent()) error = WriteTreeValues(file, Loaded.TreeRoot);
  if (error == 0) error = SyncFile(file);
  if (error != 0) return Failure(error, file.SystemError, "write");
  return SaveResult{};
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

void LoadValuesFile(Workspace& workspace, FileAccess access) {
  ByteFile file;
  MustOpenFile(file, workspace.ValuesFileName, access, LoadPlace);
  std::uint8_t header[1 + MaxTextLength + 1];
  MustReadBytes(file, header, 1 + ValuesFileBanner.size() + 1, LoadPlace);  // not examined
  OwnerText = ReadStoredText(file, MustReadByte(file, LoadPlace), LoadPlace);
  if (TreePresent()) ReadTreeValues(file, Loaded.TreeRoot);
  MustCloseFile(file, LoadPlace);
}

// The new contents go to a temporary file beside the old one and replace it
// only once they are all on disk, so a failure at any step leaves the old
// file whole.
SaveResult SaveValuesFile(Workspace& workspace) {
  const Text& name = workspace.ValuesFileName;
  Text temporary = TemporaryNameFor(name);
  ByteFile file;
  if (int error = CreateUniqueFile(file, temporary, ModeFor(name))) {
    return Failure(error, file.SystemError, "create");
  }
  SaveResult result = WriteWholeFile(file);
  const int closed = CloseFile(file);
  if (result.Code == 0 && closed != 0) result = Failure(closed, file.SystemError, "write");
  if (result.Code == 0) {
    if (int error = RenameFile(temporary, name)) result = Failure(error, error, "rename");
  }
  if (result.Code != 0) {
    DeleteFile(temporary);
    return result;
  }
  Loaded.Modified = false;
  return result;
}
