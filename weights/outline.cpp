/*
 * Packs the features of an outline into chunks of fixed-size records and blocks of text bytes, and
 * unpacks them again. Adding or setting a feature writes its numbers to its record and its texts
 * as one run of length-prefixed strings; the readers follow the record's block and offset and take
 * the texts back in the same order. Nothing in a run marks its end, so writer and readers must
 * agree on that order and on the counts in the record. The remaining functions walk the records
 * for counts and levels, or format and sort messages.
 */
#include "weights/outline.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t FirstBlockSize = 4096;
constexpr std::size_t LastBlockSize = 1 << 20;
constexpr unsigned char LongLength = 0xFF;  // a length of 255 or more: four bytes follow

// Must agree with PutLength: a length of 254 takes one byte, 255 takes five.
std::size_t LengthSize(std::size_t length) { return length < LongLength ? 1 : 5; }

// The four bytes go lowest first, so 300 is stored as FF 2C 01 00 00. The length has to fit in 32
// bits.
void PutLength(std::vector<char>& block, std::size_t length) {
  if (length < LongLength) {
    block.push_back(static_cast<char>(length));
    return;
  }
  block.push_back(static_cast<char>(LongLength));
  for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<char>((length >> shift) & 0xFF));
}

void PutText(std::vector<char>& block, const std::string& text) {
  PutLength(block, text.size());
  block.insert(block.end(), text.begin(), text.end());
}

// The next text of a run: its length, then its bytes.
std::string_view TakeText(const char*& at) {
  // Plain char may be signed; without the cast a length of 128 or more would turn into a huge
  // number.
  std::size_t length = static_cast<unsigned char>(*at++);
  if (length == LongLength) {
    length = 0;
    for (int shift = 0; shift < 32; shift += 8) length |= std::size_t{static_cast<unsigned char>(*at++)} << shift;
  }
  const std::string_view text(at, length);
  at += length;
  return text;
}

// Asks whether the list of option texts has entries, not whether they are empty strings: two empty
// texts still need a run, because FeatureAt returns no option texts for NoTexts.
bool AllTextsEmpty(const OutlineFeature& feature) {
  return feature.Name.empty() && feature.Notes.empty() && feature.Texts.empty() && feature.Record.empty();
}

// Copies the feature's texts into the last block, or a new one when they do
// not fit, as one run: name, notes, the option texts, then the record when
// it has one.
void StoreTexts(FeatureList& list, const OutlineFeature& feature, StoredFeature& stored) {
  // Reset first, since SetFeature may store over a feature that already points to a run.
  stored.Block = NoTexts;
  stored.At = 0;
  stored.HasRecord = !feature.Record.empty();
  if (AllTextsEmpty(feature)) return;
  // Has to equal what the PutText calls below write. If it came out too small, the block would
  // outgrow its capacity and move, and views of names in it would dangle.
  std::size_t size = LengthSize(feature.Name.size()) + feature.Name.size() + LengthSize(feature.Notes.size()) +
                     feature.Notes.size();
  for (const std::string& text : feature.Texts) size += LengthSize(text.size()) + text.size();
  if (stored.HasRecord) size += LengthSize(feature.Record.size()) + feature.Record.size();
  // Only the last block is tried; room left in earlier ones stays unused. New blocks double from
  // 4096 bytes up to 1 MiB, and a run larger than that size gets a block that fits it.
  if (list.Blocks.empty() || list.Blocks.back().capacity() - list.Blocks.back().size() < size) {
    const std::size_t grown = list.Blocks.empty() ? FirstBlockSize
                                                  : std::min(LastBlockSize, 2 * list.Blocks.back().capacity());
    list.Blocks.emplace_back().reserve(std::max(size, grown));
  }
  // Taken after the block is added, because adding one may move the list's vector objects. The
  // bytes they own stay where they are.
  std::vector<char>& block = list.Blocks.back();
  stored.Block = static_cast<std::uint32_t>(list.Blocks.size() - 1);
  stored.At = static_cast<std::uint32_t>(block.size());
  PutText(block, feature.Name);
  PutText(block, feature.Notes);
  for (const std::string& text : feature.Texts) PutText(block, text);
  if (stored.HasRecord) PutText(block, feature.Record);
}

// The writable counterpart of the header's function; overload resolution picks it for a non-const
// outline.
StoredFeature& StoredFeatureAt(Outline& outline, std::size_t index) {
  std::size_t chunk = 0;
  std::size_t at = 0;
  LocateFeature(index, chunk, at);
  return outline.Features.Chunks[chunk][at];
}

void Store(Outline& outline, std::size_t index, const OutlineFeature& feature) {
  StoredFeature& stored = StoredFeatureAt(outline, index);
  stored.Position = feature.Position;
  stored.TextsPosition = feature.TextsPosition;
  stored.Level = feature.Level;
  stored.Weight = feature.Weight;
  stored.TextCount = static_cast<std::uint16_t>(feature.Texts.size());
  stored.TextsFlag = feature.TextsFlag;
  stored.DeclaredTextCount = feature.DeclaredTextCount;
  stored.HasTexts = feature.HasTexts;
  StoreTexts(outline.Features, feature, stored);
}

}  // namespace

std::string_view FeatureName(const Outline& outline, std::size_t index) {
  const StoredFeature& stored = StoredFeatureAt(outline, index);
  if (stored.Block == NoTexts) return {};
  const char* at = outline.Features.Blocks[stored.Block].data() + stored.At;
  return TakeText(at);
}

// The cursor does not know where the run ends. A caller may take the name, the notes, TextCount
// texts and, with HasRecord, one more; beyond that it would read the next feature's bytes.
FeatureTextCursor FeatureTexts(const Outline& outline, std::size_t index) {
  const StoredFeature& stored = StoredFeatureAt(outline, index);
  if (stored.Block == NoTexts) return {};
  return {outline.Features.Blocks[stored.Block].data() + stored.At};
}

std::string_view NextText(FeatureTextCursor& cursor) {
  if (cursor.At == nullptr) return {};
  return TakeText(cursor.At);
}

OutlineFeature FeatureAt(const Outline& outline, std::size_t index) {
  const StoredFeature& stored = StoredFeatureAt(outline, index);
  OutlineFeature feature;
  feature.Weight = stored.Weight;
  feature.Level = stored.Level;
  feature.HasTexts = stored.HasTexts;
  feature.TextsFlag = stored.TextsFlag;
  feature.DeclaredTextCount = stored.DeclaredTextCount;
  feature.Position = stored.Position;
  feature.TextsPosition = stored.TextsPosition;
  if (stored.Block == NoTexts) return feature;
  const char* at = outline.Features.Blocks[stored.Block].data() + stored.At;
  feature.Name = TakeText(at);
  feature.Notes = TakeText(at);
  feature.Texts.reserve(stored.TextCount);
  for (std::uint16_t text = 0; text < stored.TextCount; ++text) feature.Texts.emplace_back(TakeText(at));
  if (stored.HasRecord) feature.Record = TakeText(at);
  return feature;
}

std::size_t AddFeature(Outline& outline, const OutlineFeature& feature) {
  FeatureList& list = outline.Features;
  const std::size_t index = list.Count;
  std::size_t chunk = 0;
  std::size_t at = 0;
  LocateFeature(index, chunk, at);
  // Reserving the whole chunk before its first record keeps records from moving. Index 64, for
  // example, is place 0 of chunk 1, which is made then with room for 128.
  if (chunk == list.Chunks.size()) list.Chunks.emplace_back().reserve(FeatureChunkSize(chunk));
  list.Chunks[chunk].emplace_back();
  ++list.Count;
  Store(outline, index, feature);
  return index;
}

void SetFeature(Outline& outline, std::size_t index, const OutlineFeature& feature) {
  Store(outline, index, feature);
}

std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic) {
  const SourcePosition at = diagnostic.Position.Line > 0 ? diagnostic.Position : SourcePosition{1, 1};
  return file + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column) + ": " + diagnostic.Message;
}

// Searches from the back, so the last feature with texts decides, even with a count of 0. With no
// features the loop does not run and the header's options count.
int FinalOptionCount(const Outline& outline) {
  for (std::size_t i = FeatureCount(outline); i-- > 0;) {
    const StoredFeature& feature = StoredFeatureAt(outline, i);
    if (feature.HasTexts) return static_cast<int>(feature.TextCount);
  }
  return static_cast<int>(outline.Options.size());
}

// Levels 1, 2, 2, 1 give 3 leaves: the first feature is followed by a deeper one and does not
// count.
std::int64_t LeafCount(const Outline& outline) {
  std::int64_t leaves = 0;
  for (std::size_t i = 0; i < FeatureCount(outline); ++i) leaves += OutlineIsLeaf(outline, i) ? 1 : 0;
  return leaves;
}

std::int32_t DeepestLevel(const Outline& outline) {
  std::int32_t deepest = 0;
  for (std::size_t i = 0; i < FeatureCount(outline); ++i) deepest = std::max(deepest, LevelAt(outline, i));
  return deepest;
}

void SortByPosition(std::vector<Diagnostic>& diagnostics) {
  // Stable, so messages about the same place keep the order in which they were found.
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.Position.Line != b.Position.Line ? a.Position.Line < b.Position.Line
                                              : a.Position.Column < b.Position.Column;
  });
}

