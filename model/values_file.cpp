/*
 * Writes, reads and measures values files against the shared tree in Loaded and the shared
 * OwnerText. A load opens the file, sets OwnerText from the header and then fills the leaves; a
 * save goes through ReplaceFile, which gets the contents from WriteValuesContents.
 * WriteValuesFileTo puts the same header and values on a bare descriptor, gathered in a stack
 * buffer. The file holds no leaf names, so writing and reading must walk the leaves in the same
 * order and with the same OptionCount.
 */
#include "model/values_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "model/stored_text.h"
#include "model/values_layout.h"
#include "platform/held_signals.h"
#include "platform/run_error.h"
#include "platform/system_calls.h"

const Text DefaultOwnerText = "VORNVAL evaluator";
Text OwnerText = DefaultOwnerText;

namespace {

constexpr const char* LoadPlace = "LoadValuesFile";
constexpr const char* ValuesPlace = "ReadTreeValues";

int WriteHeader(ByteFile& file) {
  std::uint8_t header[MaxValuesHeaderBytes];
  return WriteBytes(file, header, EncodeValuesHeader(OwnerText, header));
}

// The whole file: header, then the values of every leaf.
int WriteValuesContents(ByteFile& file) {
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
  // Keeps the encoded row within `bytes`, two bytes to an option.
  const int count = std::min<int>(Loaded.OptionCount, MaxOptions);
  std::uint8_t bytes[2 * MaxOptions];
  for (FeatureNode* leaf = node; leaf != nullptr; leaf = NextInWalk(leaf, node)) {
    if (!IsLeaf(leaf)) continue;
    // Read without a null check, so each leaf needs its array by now, from CreateTreeValues or
    // ReadTreeValues.
    EncodeValues(leaf->Values->Entries, count, bytes);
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
    // A file cut among the values is reported at ReadTreeValues, one cut in the header at
    // LoadValuesFile.
    MustReadBytes(file, bytes, 2u * count, ValuesPlace);
    DecodeValues(bytes, count, values.Entries);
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
  ValuesHeader header;  // banner and separator not examined
  if (int error = ReadValuesHeader(file, header)) RunError(error, Text(LoadPlace) + " in " + file.Name);
  // Set before a value is read, so it holds for LoadValuesOwner too.
  OwnerText = header.Owner;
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
  // Declared first and so destroyed last: the flag below is changed before the held signals are
  // let go.
  const EndSignalsHeld held;
  SaveResult result = ReplaceFile(workspace.ValuesFileName, WriteValuesContents);
  if (result.Code == 0) Loaded.Modified = false;
  return result;
}

namespace {

// Bytes gathered on the stack and handed to write(2) when the room is full.
struct DirectWriter {
  int Descriptor;
  std::uint8_t Bytes[4096];
  std::size_t Count = 0;
  int Error = 0;
};

void Flush(DirectWriter& out) {
  std::size_t done = 0;
  while (out.Error == 0 && done < out.Count) {
    const ssize_t put = Sys.Write(out.Descriptor, out.Bytes + done, out.Count - done);
    // A signal that came before a byte was written is no failure; the same rest is tried again.
    if (put < 0 && errno == EINTR) continue;
    // A write of nothing counts as a full disk, or the loop would not end.
    if (put <= 0) out.Error = put == 0 ? ENOSPC : errno;
    if (put > 0) done += static_cast<std::size_t>(put);
  }
  // Also on an error, when the bytes left are dropped; Error keeps Put from adding more.
  out.Count = 0;
}

void Put(DirectWriter& out, const void* bytes, std::size_t count) {
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  while (count > 0 && out.Error == 0) {
    // Flushes when more bytes come and the room is full, so the last bytes stay here until the
    // caller flushes.
    if (out.Count == sizeof out.Bytes) Flush(out);
    const std::size_t room = std::min(count, sizeof out.Bytes - out.Count);
    for (std::size_t i = 0; i < room; ++i) out.Bytes[out.Count + i] = in[i];
    out.Count += room;
    in += room;
    count -= room;
  }
}

}  // namespace

int WriteValuesFileTo(int descriptor) {
  DirectWriter out{descriptor, {}, 0, 0};
  std::uint8_t header[MaxValuesHeaderBytes];
  Put(out, header, EncodeValuesHeader(OwnerText.data(), OwnerText.size(), header));
  const int count = std::min<int>(Loaded.OptionCount, MaxOptions);
  std::uint8_t bytes[2 * MaxOptions];
  const FeatureNode* root = Loaded.TreeRoot;
  for (const FeatureNode* leaf = root; leaf != nullptr; leaf = NextInWalk(leaf, root)) {
    // A leaf that has no array yet is left out, and the file is then shorter than the tree needs.
    if (!IsLeaf(leaf) || leaf->Values == nullptr) continue;
    EncodeValues(leaf->Values->Entries, count, bytes);
    Put(out, bytes, 2u * count);
  }
  Flush(out);
  return out.Error;
}

std::uint64_t ValuesFileSizeFor(std::size_t ownerLength) {
  std::uint64_t leaves = 0;
  const FeatureNode* root = Loaded.TreeRoot;
  for (const FeatureNode* node = root; node != nullptr; node = NextInWalk(node, root)) {
    if (IsLeaf(node)) ++leaves;
  }
  // Owner length 5, 2 options and 3 leaves: 47 + 5 + 2 x 2 x 3 = 64.
  return ValuesStartFor(static_cast<std::uint8_t>(ownerLength)) + ValuesByteCount(Loaded.OptionCount, leaves);
}

ValuesFileCheck CheckValuesFile(const Text& name) {
  ValuesFileCheck check;
  struct stat status;
  if (stat(name.c_str(), &status) != 0) {
    if (errno == ENOENT) return check;
    check.Fit = ValuesFileFit::Unreadable;
    check.Error = errno;
    return check;
  }
  const int descriptor = S_ISREG(status.st_mode) ? OpenRegularFile(name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  // These two codes mean that the name changed its kind since stat; they go on to NotRegular
  // below.
  if (descriptor < 0 && S_ISREG(status.st_mode) && errno != NotRegularFileError && errno != EISDIR) {
    check.Fit = ValuesFileFit::Unreadable;
    check.Error = errno;
    return check;
  }
  // fstat renews `status`, so Size below is that of the opened file.
  if (descriptor < 0 || fstat(descriptor, &status) != 0) {
    if (descriptor >= 0) close(descriptor);
    check.Fit = ValuesFileFit::NotRegular;
    check.Kind = NotARegularFile(name);
    if (check.Kind.empty()) check.Kind = "it is not a regular file";
    return check;
  }
  std::uint8_t bytes[ValuesHeaderFixedBytes];
  const ssize_t got = pread(descriptor, bytes, sizeof bytes, 0);
  close(descriptor);
  check.Size = static_cast<std::uint64_t>(status.st_size);
  // A failed read counts as no bytes and ends as NotValuesFile.
  const std::size_t count = got < 0 ? 0 : static_cast<std::size_t>(got);
  if (count < ValuesHeaderFixedBytes || !HasValuesBanner(bytes, count)) {
    check.Fit = ValuesFileFit::NotValuesFile;
    return check;
  }
  // The first length byte alone counts, since the values start after that many characters.
  check.Needed = ValuesFileSizeFor(bytes[OwnerLengthAt]);
  check.Fit = check.Size == check.Needed ? ValuesFileFit::Fits : ValuesFileFit::OtherTree;
  return check;
}
