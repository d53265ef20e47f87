#include "weights/weights_file_writer.h"

#include "model/stored_text.h"
#include "model/weights_file.h"

namespace {

void PutByte(std::string& out, std::size_t byte) { out.push_back(static_cast<char>(byte)); }

void PutRepeated(std::string& out, std::string_view text) {
  PutByte(out, text.size());
  PutByte(out, text.size());
  out += text;
}

void PutOptionList(std::string& out, const std::vector<std::string>& texts) {
  PutByte(out, texts.size());
  for (const std::string& text : texts) PutRepeated(out, text);
}

// A record's name and notes; then its weight and the byte that marks texts.
void PutRecordStart(std::string& out, std::string_view name, std::string_view notes, std::int16_t weight,
                    bool hasTexts, std::uint8_t textsFlag) {
  PutRepeated(out, name);  // its first byte also says that a node follows
  if (notes.empty()) {
    PutByte(out, 0);
  } else {
    PutRepeated(out, notes);
  }
  std::uint8_t word[2];
  EncodeWord(weight, word);
  out.append(reinterpret_cast<const char*>(word), 2);
  PutByte(out, hasTexts ? textsFlag : 0);
}

void PutRecord(std::string& out, const OutlineFeature& feature) {
  PutRecordStart(out, feature.Name, feature.Notes, feature.Weight, feature.HasTexts, feature.TextsFlag);
  if (feature.HasTexts) PutOptionList(out, feature.Texts);
}

// Feature `index` as the file holds it: its record of bytes, if it has one,
// else what its fields give.
void PutStoredRecord(std::string& out, const Outline& outline, std::size_t index) {
  const StoredFeature& feature = StoredFeatureAt(outline, index);
  FeatureTextCursor texts = FeatureTexts(outline, index);
  const std::string_view name = NextText(texts);
  const std::string_view notes = NextText(texts);
  if (feature.HasRecord) {
    for (std::uint16_t text = 0; text < feature.TextCount; ++text) NextText(texts);
    out += NextText(texts);
    return;
  }
  PutRecordStart(out, name, notes, feature.Weight, feature.HasTexts, feature.TextsFlag);
  if (!feature.HasTexts) return;
  PutByte(out, feature.TextCount);
  for (std::uint16_t text = 0; text < feature.TextCount; ++text) PutRepeated(out, NextText(texts));
}

// The bytes PutStoredRecord gives for feature `index`.
std::size_t StoredRecordSize(const Outline& outline, std::size_t index) {
  const StoredFeature& feature = StoredFeatureAt(outline, index);
  FeatureTextCursor texts = FeatureTexts(outline, index);
  const std::size_t name = NextText(texts).size();
  const std::size_t notes = NextText(texts).size();
  std::size_t optionTexts = feature.HasTexts ? 1 : 0;
  for (std::uint16_t text = 0; text < feature.TextCount; ++text) optionTexts += 2 + NextText(texts).size();
  if (feature.HasRecord) return NextText(texts).size();
  return 2 + name + (notes == 0 ? 1 : 2 + notes) + 2 + 1 + (feature.HasTexts ? optionTexts : 0);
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
  for (std::size_t index = 0; index < FeatureCount(outline); ++index) {
    size += static_cast<std::size_t>(LevelAt(outline, index)) + 1;  // at most this many list ends follow it
    size += StoredRecordSize(outline, index);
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
  const std::size_t features = FeatureCount(outline);
  for (std::size_t i = 0; i < features; ++i) {
    PutStoredRecord(bytes, outline, i);
    const std::int32_t level = LevelAt(outline, i);
    const std::int32_t next = i + 1 < features ? LevelAt(outline, i + 1) : 0;
    if (next <= level) {          // else the child's record begins the child chain
      PutByte(bytes, 0);          // no children
      // Each list left on the way up to the next feature's level ends with a
      // 0; after the last feature, every list down to the top one.
      bytes.append(static_cast<std::size_t>(level - (next > 0 ? next : 0)), '\0');
    }
    put(bytes);
  }
  if (features == 0) PutByte(bytes, 0);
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

int WriteWeightsFile(ByteFile& file, const Outline& outline) {
  int error = 0;
  std::string piece;
  EmitFile(outline, piece, [&](std::string& bytes) {
    if (error == 0) error = WriteBytes(file, bytes.data(), bytes.size());
    bytes.clear();
  });
  return error;
}
