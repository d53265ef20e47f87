/*
 * Walks the features once in pre-order and adds warnings for what reads well but looks unmeant. A
 * stack holds one sibling list per open level, so that its size equals the level of the feature at
 * hand, and a list's weight sum is judged when the walk leaves that list. The walk relies on
 * levels that start at 1 and go at most one deeper from one feature to the next. Warnings arise
 * out of text order, so they are sorted by position at the end.
 */
#include "weights/outline_checks.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/text.h"
#include "weights/outline_text.h"

namespace {

// One open sibling list while walking the features in pre-order.
struct SiblingList {
  std::int64_t Parent;  // -1 at the top
  std::int64_t First;
  // 64 bits wide, so that a long list of large weights cannot overflow the sum.
  std::int64_t WeightSum = 0;
  // The list's names by their hash with a to z taken as capitals, as a
  // changed tree's values find their leaves: feature indexes.
  std::unordered_multimap<std::uint64_t, std::size_t> Names;
};

std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // disturb the upper bits of the hash.
    hash ^= static_cast<unsigned char>(UpperLetter(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

bool SameFolded(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperLetter(x) == UpperLetter(y); });
}

// The sibling whose name is `name`, or else one whose name differs from it
// in letter case only; -1 for none.
std::int64_t SiblingNamedSo(const Outline& outline, const SiblingList& list, std::uint64_t hash,
                            std::string_view name) {
  std::int64_t found = -1;
  // Names that differ in case share a hash, and unrelated names may collide, so the text is
  // compared again. An exact match ends the search; the first match by case only is kept and
  // returned if no exact one turns up.
  for (auto [at, end] = list.Names.equal_range(hash); at != end; ++at) {
    const std::string_view other = FeatureName(outline, at->second);
    if (other == name) return static_cast<std::int64_t>(at->second);
    if (found < 0 && SameFolded(other, name)) found = static_cast<std::int64_t>(at->second);
  }
  return found;
}

std::string Label(const Outline& outline, std::size_t index) {
  const std::string_view name = FeatureName(outline, index);
  return name.empty() ? std::string("the unnamed feature") : QuotedText(std::string(name));
}

std::string Count(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

void Warn(OutlineReport& report, SourcePosition at, std::string message) {
  report.Warnings.push_back({at, "warning: " + std::move(message)});
}

void CloseList(const Outline& outline, const SiblingList& list, OutlineReport& report) {
  // Negative weights count as they are: 110 and -10 make 100 and give no warning here.
  if (list.WeightSum == 100) return;
  const std::string sum = std::to_string(list.WeightSum);
  // The top list has no parent to point at, so its warning stands at its first feature.
  if (list.Parent < 0) {
    Warn(report, StoredFeatureAt(outline, static_cast<std::size_t>(list.First)).Position,
         "the top-level weights add up to " + sum + ", not 100");
  } else {
    const std::size_t parent = static_cast<std::size_t>(list.Parent);
    Warn(report, StoredFeatureAt(outline, parent).Position,
         "the weights under " + Label(outline, parent) + " add up to " + sum + ", not 100");
  }
}

}  // namespace

void CheckOutline(const Outline& outline, OutlineReport& report) {
  if (outline.Options.empty()) Warn(report, {1, 1}, "no options");
  if (FeatureCount(outline) == 0) Warn(report, {1, 1}, "no features");
  // Views into outline.Options, which must stay unchanged while the set is in use.
  std::unordered_set<std::string_view> options;
  for (std::size_t option = 0; option < outline.Options.size(); ++option) {
    // Options are compared with their letter case, and each repeat is reported: A, B, A, A gives
    // two warnings.
    if (options.insert(outline.Options[option]).second) continue;
    // An outline built without the reader may lack option positions; the warning then points to
    // the start of the text.
    const SourcePosition at = option < outline.OptionPositions.size() ? outline.OptionPositions[option]
                                                                      : SourcePosition{1, 1};
    Warn(report, at, "a second option named " + QuotedText(outline.Options[option]) +
                         "; the screens and reports name options by name only");
  }
  std::vector<SiblingList> open;
  int optionCount = static_cast<int>(outline.Options.size());
  for (std::size_t index = 0; index < FeatureCount(outline); ++index) {
    const StoredFeature& feature = StoredFeatureAt(outline, index);
    // Leaves the lists deeper than this feature. With levels 1, 2, 2, 1 the second feature opens a
    // list under the first, the third joins it, and the fourth closes it and goes on in the top
    // list.
    while (static_cast<std::int32_t>(open.size()) > feature.Level) {
      CloseList(outline, open.back(), report);
      open.pop_back();
    }
    if (static_cast<std::int32_t>(open.size()) < feature.Level) {
      // In pre-order the first child directly follows its parent, so the parent of a newly opened
      // inner list is the feature before.
      const std::int64_t parent = open.empty() ? -1 : static_cast<std::int64_t>(index) - 1;
      open.push_back({parent, static_cast<std::int64_t>(index), 0, {}});
    }
    SiblingList& list = open.back();
    list.WeightSum += feature.Weight;
    if (feature.Weight < 0) {
      Warn(report, feature.Position, Label(outline, index) + " has a negative weight (" + std::to_string(feature.Weight) + ")");
    }
    const std::string_view name = FeatureName(outline, index);
    const std::uint64_t hash = FoldedHash(name);
    // Looked up before this feature's own name is added below, or it would find itself.
    const std::int64_t sibling = SiblingNamedSo(outline, list, hash, name);
    if (sibling >= 0) {
      const std::string where = list.Parent < 0 ? std::string("at the top")
                                                : "under " + Label(outline, static_cast<std::size_t>(list.Parent));
      const std::string_view other = FeatureName(outline, static_cast<std::size_t>(sibling));
      Warn(report, feature.Position,
           "a second feature named " + Label(outline, index) + " " + where +
               (other == name ? std::string()
                              : ", with letter case aside (" + Label(outline, static_cast<std::size_t>(sibling)) +
                                    "); once the tree changes, values could not tell them apart"));
    }
    list.Names.emplace(hash, index);
    if (feature.HasTexts && static_cast<int>(feature.TextCount) != optionCount) {
      Warn(report, feature.TextsPosition,
           "the " + Count(feature.TextCount, "text") + " of " + Label(outline, index) + " make the programs take " +
               Count(feature.TextCount, "option") + " from here on, not " + std::to_string(optionCount));
      // The new count becomes the one to compare with, so a change is reported once: with 2
      // options, texts numbering 3, 3 and 2 give warnings at the first and the last.
      optionCount = static_cast<int>(feature.TextCount);
    }
  }
  // Lists still open at the last feature, the top one among them, are judged here. Without
  // features there is none, so no sum of 0 is reported.
  while (!open.empty()) {
    CloseList(outline, open.back(), report);
    open.pop_back();
  }
  SortByPosition(report.Warnings);
}
