#include "weights/weights_file_writer.h"

#include "model/stored_text.h"
#include "model/weights_file.h"

namespace {

void PutByte(std::string& out, std::size_t byte) { out.push_back(static_cast<char>(byte)); }

void PutRepeated(std::string& out, const std::string& text) {
  PutByte(out, text.size());
  PutByte(out, text.size());
  out += text;
}

void PutOptionList(std::string& out, const std::vector<std::string>& texts) {
  PutByte(out, texts.size());
  for (const std::string& text : texts) PutRepeated(out, text);
}

void PutRecord(std::string& out, const OutlineFeature& feature) {
  PutRepeated(out, feature.Name);  // its first byte also says that a node follows
  if (feature.Notes.empty()) {
    PutByte(out, 0);
  } else {
    PutRepeated(out, feature.Notes);
  }
  std::uint8_t weight[2];
  EncodeWord(feature.Weight, weight);
  out.append(reinterpret_cast<const char*>(weight), 2);
  if (feature.HasTexts) {
    PutByte(out, feature.TextsFlag);
    PutOptionList(out, feature.Texts);
  } else {
    PutByte(out, 0);
  }
}

// The bytes the file will take, so that it is built in one block: a large
// outline's file is never copied while it grows.
std::size_t FileSizeOf(const Outline& outline) {
  std::size_t size = 1 + WeightsFileBanner.size() + 1 + outline.Trailing.size() + 1;
  if (outline.OptionsRecord.empty()) {
    size += 1;
    for (const std::string& option : outline.Options) size += 2 + option.size();
  } else {
    size += outline.OptionsRecord.size();
  }
  for (const OutlineFeature& feature : outline.Features) {
    size += static_cast<std::size_t>(feature.Level) + 1;  // at most this many list ends follow it
    if (!feature.Record.empty()) {
      size += feature.Record.size();
      continue;
    }
    size += 2 + feature.Name.size() + (feature.Notes.empty() ? 1 : 2 + feature.Notes.size()) + 2 + 1;
    if (feature.HasTexts) {
      size += 1;
      for (const std::string& text : feature.Texts) size += 2 + text.size();
    }
  }
  return size;
}

}  // namespace

std::string RecordBytesOf(const OutlineFeature& feature) {
  std::string out;
  PutRecord(out, feature);
  return out;
}

std::string OptionListBytesOf(const std::vector<std::string>& texts) {
  std::string out;
  PutOptionList(out, texts);
  return out;
}

namespace {

// The file from its first byte to its last, handed to `put` a piece at a
// time: `put(bytes)` takes what is in `bytes` and leaves it empty.
template <typename Put>
void EmitFile(const Outline& outline, std::string& bytes, Put put) {
  PutByte(bytes, WeightsFileBanner.size());
  bytes += WeightsFileBanner;
  PutByte(bytes, outline.Separator);
  if (outline.OptionsRecord.empty()) {
    PutOptionList(bytes, outline.Options);
  } else {
    bytes += outline.OptionsRecord;
  }
  const auto& features = outline.Features;
  for (std::size_t i = 0; i < features.size(); ++i) {
    if (features[i].Record.empty()) {
      PutRecord(bytes, features[i]);
    } else {
      bytes += features[i].Record;
    }
    const std::int32_t level = features[i].Level;
    const std::int32_t next = i + 1 < features.size() ? features[i + 1].Level : 0;
    if (next <= level) {          // else the child's record begins the child chain
      PutByte(bytes, 0);          // no children
      // Each list left on the way up to the next feature's level ends with a
      // 0; after the last feature, every list down to the top one.
      bytes.append(static_cast<std::size_t>(level - (next > 0 ? next : 0)), '\0');
    }
    put(bytes);
  }
  if (features.empty()) PutByte(bytes, 0);
  bytes += outline.Trailing;
  put(bytes);
}

}  // namespace

std::string WeightsFileBytesOf(const Outline& outline) {
  std::string out;
  out.reserve(FileSizeOf(outline));
  std::string piece;
  EmitFile(outline, piece, [&out](std::string& bytes) {
    out += bytes;
    bytes.clear();
  });
  return out;
}

int WriteWeightsFile(ByteFile& file, const void* outline) {
  int error = 0;
  std::string piece;
  EmitFile(*static_cast<const Outline*>(outline), piece, [&](std::string& bytes) {
    if (error == 0) error = WriteBytes(file, bytes.data(), bytes.size());
    bytes.clear();
  });
  return error;
}
