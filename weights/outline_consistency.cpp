/*
 * Compares parts of a finished outline with each other and adds an error at the position of what
 * disagrees. The three checks are independent, change nothing in the outline and go on after a
 * fault, so one run can report several. They need the whole outline, because the options may come
 * after the features in the text.
 */
#include "weights/outline_consistency.h"

#include <string>

#include "model/feature_tree.h"
#include "weights/outline_text.h"
#include "weights/weights_file_outline.h"

namespace {

std::string FeatureLabel(const Outline& outline, std::size_t index) {
  const std::string_view name = FeatureName(outline, index);
  return name.empty() ? std::string("the feature") : QuotedText(std::string(name));
}

std::string Count(std::size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

void CheckLevels(const Outline& outline, bool flatForm, const std::vector<std::int64_t>& unleveled,
                 std::vector<Diagnostic>& errors) {
  // In the nested form the levels follow from the nesting itself and cannot skip one.
  if (!flatForm) return;
  for (std::int64_t unleveledAt : unleveled) {
    const std::size_t index = static_cast<std::size_t>(unleveledAt);
    errors.push_back({StoredFeatureAt(outline, index).Position,
                      FeatureLabel(outline, index) + " has no 'level', but other top-level features have one"});
  }
  // Starting from 0 means that the first feature must have level 1.
  std::int32_t previous = 0;
  for (std::size_t index = 0; index < FeatureCount(outline); ++index) {
    const StoredFeature& feature = StoredFeatureAt(outline, index);
    if (feature.Level > previous + 1) {
      errors.push_back({feature.Position, FeatureLabel(outline, index) + " has level " + std::to_string(feature.Level) +
                                              " after level " + std::to_string(previous) +
                                              "; a feature can be at most one level below the one before it"});
    }
    // The level is taken over even after a fault, so that one jump gives one error: levels 1, 2,
    // 4, 5 are refused at the 4 only. Going back up by several levels is allowed.
    previous = feature.Level;
  }
}

void CheckTextCounts(const Outline& outline, std::int64_t optionsGiven, std::vector<Diagnostic>& errors) {
  const std::size_t options = static_cast<std::size_t>(optionsGiven);
  for (std::size_t index = 0; index < FeatureCount(outline); ++index) {
    const StoredFeature& feature = StoredFeatureAt(outline, index);
    // A count above the limit is skipped here, as no option count could match it.
    if (!feature.HasTexts || feature.TextCount > MaxOptions) continue;
    // A negative DeclaredTextCount means that no option-count was given, while 0 is a real one.
    // With 2 options, an option-count of 3 asks for 3 texts; without it 2 are asked for.
    const std::size_t wanted = feature.DeclaredTextCount >= 0 ? feature.DeclaredTextCount : options;
    if (feature.TextCount == wanted) continue;
    errors.push_back({feature.TextsPosition,
                      FeatureLabel(outline, index) + " has " + Count(feature.TextCount, "text") + " for " +
                          (feature.DeclaredTextCount >= 0 ? std::to_string(wanted) + " (its option-count)"
                                                          : Count(wanted, "option"))});
  }
}

void CheckRecords(const Outline& outline, std::vector<Diagnostic>& errors) {
  std::string problem;
  if (!outline.OptionsRecord.empty()) {
    std::vector<std::string> options;
    if (!OptionsOfList(outline.OptionsRecord, options, problem)) {
      // The outline keeps no position for this key, so the error points to the start of the text.
      errors.push_back({{1, 1}, "'options-record' is not one option list: " + problem});
    } else if (options != outline.Options) {
      errors.push_back({{1, 1}, "'options-record' does not hold the options; delete it to write them anew"});
    }
  }
  for (std::size_t index = 0; index < FeatureCount(outline); ++index) {
    if (!StoredFeatureAt(outline, index).HasRecord) continue;
    // The whole feature is fetched only once it is known to have a record.
    const OutlineFeature feature = FeatureAt(outline, index);
    OutlineFeature stored;
    if (!FeatureOfRecord(feature.Record, stored, problem)) {
      // A record that cannot be read leaves nothing to compare, so it gives this error alone.
      errors.push_back(
          {feature.Position, "the record of " + FeatureLabel(outline, index) + " is not one feature record: " + problem});
    } else if (stored.Name != feature.Name || stored.Notes != feature.Notes || stored.Weight != feature.Weight ||
               stored.HasTexts != feature.HasTexts || (stored.HasTexts && stored.TextsFlag != feature.TextsFlag) ||
               stored.Texts != feature.Texts) {
      errors.push_back({feature.Position, "the record of " + FeatureLabel(outline, index) +
                                              " does not hold its name, notes, weight and texts; delete 'record' "
                                              "to write the feature anew"});
    }
  }
}
