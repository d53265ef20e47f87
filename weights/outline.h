// The outline of a weights file: the option names and the features in the
// file's order (pre-order), each with its level, as plain records. Texts are
// held as the file stores them, in code page 437.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "weights/yaml_events.h"

// One feature with all its fields, as the readers gather it and FeatureAt
// gives it back. An outline keeps its features packed (StoredFeature).
struct OutlineFeature {
  std::string Name;
  std::string Notes;
  std::int16_t Weight = 0;
  std::int32_t Level = 1;                // 1 for a top-level feature
  bool HasTexts = false;                 // false: the file marks "no texts"
  std::uint8_t TextsFlag = 1;            // the non-zero byte that marks texts
  std::int8_t DeclaredTextCount = -1;    // "option-count": set when the texts'
                                         // count differs from the options'
  std::vector<std::string> Texts;        // one per option; the list's count
  // The record's bytes as a file holds them, when they are not what the
  // fields above give (two length bytes of a text that differ, with the
  // bytes the readers skip); empty otherwise. Written as they are.
  std::string Record;
  SourcePosition Position;               // where the feature begins in YAML
  SourcePosition TextsPosition;
};

// A feature as an outline keeps it: the fields that are numbers, and where
// its texts (name, notes, option texts, Record) lie in the outline's blocks
// of text bytes. A large outline costs these few bytes and its texts per
// feature, not a record of strings each.
constexpr std::uint32_t NoTexts = 0xFFFFFFFF;  // a feature whose texts are all empty

struct StoredFeature {
  std::uint32_t Block = NoTexts;  // the block of FeatureList::Blocks that holds its texts
  std::uint32_t At = 0;           // where in that block they begin
  SourcePosition Position;
  SourcePosition TextsPosition;
  std::int32_t Level = 1;
  std::int16_t Weight = 0;
  std::uint16_t TextCount = 0;
  std::uint8_t TextsFlag = 1;
  std::int8_t DeclaredTextCount = -1;
  bool HasTexts = false;
  bool HasRecord = false;
};

// The features in pre-order. Both the records and the text bytes live in
// chunks that never move once made, so a growing list is never copied and
// a view of a name stays good while the list grows.
struct FeatureList {
  std::vector<std::vector<StoredFeature>> Chunks;  // chunk k holds FeatureChunkSize(k)
  std::vector<std::vector<char>> Blocks;           // filled up to their first capacity, never beyond
  std::size_t Count = 0;
};

// A feature's `was`: where it stood in the tree before, so that the values
// entered for it follow it into the new tree. One name: it was renamed in its
// place; a whole path (WholePath): its names from the top. Never stored in
// the weights file.
struct FormerPlace {
  std::size_t Feature;  // its index in Features
  std::vector<std::string> Names;
  bool WholePath = false;
};

struct Outline {
  std::vector<std::string> Options;
  std::vector<SourcePosition> OptionPositions;  // read from YAML: where each option stands
  FeatureList Features;                  // pre-order: a feature, then its subtree
  std::vector<FormerPlace> Formers;      // the few features that have one, in order
  // What only unusual files need: the option list's bytes when they are not
  // what Options gives, the byte after the banner (never examined), and
  // bytes after the top-level list (never read).
  std::string OptionsRecord;
  std::uint8_t Separator = 0x1A;
  std::string Trailing;
};

// A message about a place in the outline.
struct Diagnostic {
  SourcePosition Position;
  std::string Message;
};

struct OutlineReport {
  std::vector<Diagnostic> Errors;
  std::vector<Diagnostic> Warnings;
};

// "FILE:LINE:COLUMN: MESSAGE"; a diagnostic without a place counts as 1:1.
std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic);

// In the order of the YAML text, for messages read from top to bottom.
void SortByPosition(std::vector<Diagnostic>& diagnostics);

// The chunks of records grow from 64 records to 65536, then stay at that:
// a small outline stays small, a large one is never copied.
constexpr std::size_t FirstChunkSize = 64;
constexpr std::size_t LastChunkSize = 65536;
constexpr std::size_t GrowingChunks = 10;  // 64, 128, ... 32768
constexpr std::size_t InGrowingChunks = FirstChunkSize * ((std::size_t{1} << GrowingChunks) - 1);

inline std::size_t FeatureChunkSize(std::size_t chunk) {
  return chunk < GrowingChunks ? FirstChunkSize << chunk : LastChunkSize;
}

inline std::size_t FeatureCount(const Outline& outline) { return outline.Features.Count; }

// The chunk and the place in it of feature `index`.
inline void LocateFeature(std::size_t index, std::size_t& chunk, std::size_t& at) {
  if (index < InGrowingChunks) {
    chunk = static_cast<std::size_t>(std::bit_width(index / FirstChunkSize + 1)) - 1;
    at = index - FirstChunkSize * ((std::size_t{1} << chunk) - 1);
  } else {
    chunk = GrowingChunks + (index - InGrowingChunks) / LastChunkSize;
    at = (index - InGrowingChunks) % LastChunkSize;
  }
}

inline const StoredFeature& StoredFeatureAt(const Outline& outline, std::size_t index) {
  std::size_t chunk = 0;
  std::size_t at = 0;
  LocateFeature(index, chunk, at);
  return outline.Features.Chunks[chunk][at];
}

inline std::int32_t LevelAt(const Outline& outline, std::size_t index) {
  return StoredFeatureAt(outline, index).Level;
}

// The name of feature `index`, a view into the outline's own bytes.
std::string_view FeatureName(const Outline& outline, std::size_t index);

// The texts of a feature in the order they are kept: the name, the notes,
// each option text (TextCount), then the record when it has one (HasRecord).
struct FeatureTextCursor {
  const char* At = nullptr;  // null: every text is empty
};
FeatureTextCursor FeatureTexts(const Outline& outline, std::size_t index);
std::string_view NextText(FeatureTextCursor& cursor);

// Feature `index` with all its fields.
OutlineFeature FeatureAt(const Outline& outline, std::size_t index);

// Adds `feature` after the last one and answers its index. The texts are
// copied into the outline's blocks; the feature is not kept.
std::size_t AddFeature(Outline& outline, const OutlineFeature& feature);

// Gives feature `index` the fields of `feature` (its old texts' bytes stay
// unused in their block: for a feature whose texts come only once it ends).
void SetFeature(Outline& outline, std::size_t index, const OutlineFeature& feature);

// A feature is a leaf when the next one in pre-order is not its child.
inline bool OutlineIsLeaf(const Outline& outline, std::size_t index) {
  return index + 1 == FeatureCount(outline) || LevelAt(outline, index + 1) <= LevelAt(outline, index);
}

// The option count the readers end with: that of the last option list in the
// file, the header's unless a feature's texts carry another.
int FinalOptionCount(const Outline& outline);

std::int64_t LeafCount(const Outline& outline);
std::int32_t DeepestLevel(const Outline& outline);
