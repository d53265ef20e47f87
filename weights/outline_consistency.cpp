#include "weights/outline_consistency.h"

#include <string>

#include "model/feature_tree.h"
#include "weights/outline_text.h"
#include "weights/weights_file_outline.h"

namespace {

std::string FeatureLabel(const OutlineFeature& feature) {
  return feature.Name.empty() ? std::string("the feature") : QuotedText(feature.Name);
}

std::string Count(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

void CheckLevels(const Outline& outline, bool flatForm, const std::vector<std::int64_t>& unleveled,
                 std::vector<Diagnostic>& errors) {
  if (!flatForm) return;
  for (std::int64_t index : unleveled) {
    const OutlineFeature& feature = outline.Features[static_cast<std::size_t>(index)];
    errors.push_back({feature.Position, FeatureLabel(feature) + " has no 'level', but other top-level features have one"});
  }
  std::int32_t previous = 0;
  for (const OutlineFeature& feature : outline.Features) {
    if (feature.Level > previous + 1) {
      errors.push_back({feature.Position, FeatureLabel(feature) + " has level " + std::to_string(feature.Level) +
                                              " after level " + std::to_string(previous) +
                                              "; a feature can be at most one level below the one before it"});
    }
    previous = feature.Level;
  }
}

void CheckTextCounts(const Outline& outline, std::int64_t optionsGiven, std::vector<Diagnostic>& errors) {
  const std::size_t options = static_cast<std::size_t>(optionsGiven);
  for (const OutlineFeature& feature : outline.Features) {
    if (!feature.HasTexts || feature.Texts.size() > MaxOptions) continue;
    const std::size_t wanted = feature.DeclaredTextCount >= 0 ? feature.DeclaredTextCount : options;
    if (feature.Texts.size() == wanted) continue;
    errors.push_back({feature.TextsPosition,
                      FeatureLabel(feature) + " has " + Count(feature.Texts.size(), "text") + " for " +
                          (feature.DeclaredTextCount >= 0 ? std::to_string(wanted) + " (its option-count)"
                                                          : Count(wanted, "option"))});
  }
}

void CheckRecords(const Outline& outline, std::vector<Diagnostic>& errors) {
  std::string problem;
  if (!outline.OptionsRecord.empty()) {
    std::vector<std::string> options;
    if (!OptionsOfList(outline.OptionsRecord, options, problem)) {
      errors.push_back({{1, 1}, "'options-record' is not one option list: " + problem});
    } else if (options != outline.Options) {
      errors.push_back({{1, 1}, "'options-record' does not hold the options; delete it to write them anew"});
    }
  }
  for (const OutlineFeature& feature : outline.Features) {
    if (feature.Record.empty()) continue;
    OutlineFeature stored;
    if (!FeatureOfRecord(feature.Record, stored, problem)) {
      errors.push_back(
          {feature.Position, "the record of " + FeatureLabel(feature) + " is not one feature record: " + problem});
    } else if (stored.Name != feature.Name || stored.Notes != feature.Notes || stored.Weight != feature.Weight ||
               stored.HasTexts != feature.HasTexts || (stored.HasTexts && stored.TextsFlag != feature.TextsFlag) ||
               stored.Texts != feature.Texts) {
      errors.push_back({feature.Position, "the record of " + FeatureLabel(feature) +
                                              " does not hold its name, notes, weight and texts; delete 'record' "
                                              "to write the feature anew"});
    }
  }
}
