#include "weights/outline.h"

#include <algorithm>

std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic) {
  const SourcePosition at = diagnostic.Position.Line > 0 ? diagnostic.Position : SourcePosition{1, 1};
  return file + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column) + ": " + diagnostic.Message;
}

int FinalOptionCount(const Outline& outline) {
  for (std::size_t i = outline.Features.size(); i-- > 0;) {
    if (outline.Features[i].HasTexts) return static_cast<int>(outline.Features[i].Texts.size());
  }
  return static_cast<int>(outline.Options.size());
}

std::int64_t LeafCount(const Outline& outline) {
  std::int64_t leaves = 0;
  for (std::size_t i = 0; i < outline.Features.size(); ++i) leaves += OutlineIsLeaf(outline, i) ? 1 : 0;
  return leaves;
}

std::int32_t DeepestLevel(const Outline& outline) {
  std::int32_t deepest = 0;
  for (const OutlineFeature& feature : outline.Features) deepest = std::max(deepest, feature.Level);
  return deepest;
}

void SortByPosition(std::vector<Diagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.Position.Line != b.Position.Line ? a.Position.Line < b.Position.Line
                                              : a.Position.Column < b.Position.Column;
  });
}

