// The outline of a weights file: the option names and the features in the
// file's order (pre-order), each with its level, as plain records. Texts are
// held as the file stores them, in code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "weights/yaml_events.h"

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
  std::vector<OutlineFeature> Features;  // pre-order: a feature, then its subtree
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

// A feature is a leaf when the next one in pre-order is not its child.
inline bool OutlineIsLeaf(const Outline& outline, std::size_t index) {
  return index + 1 == outline.Features.size() ||
         outline.Features[index + 1].Level <= outline.Features[index].Level;
}

// The option count the readers end with: that of the last option list in the
// file, the header's unless a feature's texts carry another.
int FinalOptionCount(const Outline& outline);

std::int64_t LeafCount(const Outline& outline);
std::int32_t DeepestLevel(const Outline& outline);
