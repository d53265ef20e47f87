/*
 * Writes the weight analysis as wrapped lines of plain text. JoinedWeightRows merges the two kinds
 * of change, e.WeightChanges and the flips listed in e.NearestFlips, into one row per feature,
 * sorted by distance. SensitivityText prints the introduction and the first rows, with
 * GroupFlipText wording the change within the group. The rows point into the explanation, so it
 * must outlive them unchanged.
 */
#include "batch/sensitivity_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "batch/text_wrap.h"
#include "engine/score_text.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace {

struct Lines {
  int Width;
  std::vector<std::string> Out;

  // The first line starts at `indent`, the following ones at `indent + hanging`: with 4 and 4 they
  // start after 8 spaces.
  void Wrapped(const std::string& text, int indent, int hanging) {
    for (const std::string& line : WrapText(Spaces(indent) + text, Width, indent + hanging)) Out.push_back(line);
  }
};

std::string PathOf(const Explanation& e, std::int32_t feature) {
  std::string out;
  for (const Text& name : FeaturePathOf(e, feature).Names()) {
    out += (out.empty() ? "" : " > ") + KeepTogether(CodePage437ToUtf8(name));
  }
  return out;
}

std::string OptionOf(const Explanation& e, int option) {
  // Options count from 1, hence the - 1 below; a number outside the list gives a placeholder
  // instead of a read out of bounds.
  if (option < 1 || option > static_cast<int>(e.OptionNames.size())) return "(none)";
  return KeepTogether(CodePage437ToUtf8(e.OptionNames[static_cast<std::size_t>(option - 1)]));
}

// At the end of the range there is no weight beyond the flip, so "above" or "below" would describe
// an empty range.
bool FlipAtEnd(const WeightSensitivity& s) {
  return s.FlipAbove ? s.FlipWeight >= static_cast<double>(s.Sum) : s.FlipWeight <= 0;
}

}  // namespace

std::string GroupFlipText(const Explanation& e, const WeightSensitivity& s) {
  const std::string weight = TrimLeft(ScoreText(s.FlipWeight, FlipFractionOf(e, s)));
  if (FlipAtEnd(s)) return "at " + weight;
  return (s.FlipAbove ? "above " : "below ") + weight;
}

// Holds pointers to elements of e.WeightChanges and e.Sensitivity: adding to or clearing those
// vectors leaves the rows dangling.
std::vector<WeightRow> JoinedWeightRows(const Explanation& e) {
  std::vector<WeightRow> rows;
  std::unordered_map<std::int32_t, std::size_t> rowOf;
  // Finds or adds the feature's row. The reference is good only until the next call, whose
  // push_back may move the rows, so each loop finishes with it first.
  auto rowFor = [&](std::int32_t feature, std::int16_t weight) -> WeightRow& {
    // For a known feature emplace changes nothing and `at` keeps the earlier index; for a new one
    // rows.size() is the index the row is about to get.
    auto [at, added] = rowOf.emplace(feature, rows.size());
    if (added) {
      WeightRow row;
      row.Feature = feature;
      row.Weight = weight;
      // Lets the first std::min take whatever distance comes.
      row.Distance = INFINITY;
      rows.push_back(row);
    }
    return rows[at->second];
  };
  for (const WeightChange& change : e.WeightChanges) {
    WeightRow& row = rowFor(change.Feature, change.Weight);
    row.Alone = &change;
    row.Distance = std::min(row.Distance, static_cast<double>(std::abs(change.NewWeight - change.Weight)));
  }
  for (std::size_t k : e.NearestFlips) {
    const WeightSensitivity& s = e.Sensitivity[k];
    WeightRow& row = rowFor(s.Feature, s.Weight);
    row.Group = &s;
    // A feature at 15 that flips near 2.68 in its group is about 12.3 away; if it also changes the
    // winner alone at 20, the row keeps 5.
    row.Distance = std::min(row.Distance, std::fabs(s.FlipWeight - s.Weight));
  }
  // Features are unique among the rows, so the second key settles every tie and the order is the
  // same on each run.
  std::sort(rows.begin(), rows.end(), [](const WeightRow& a, const WeightRow& b) {
    if (a.Distance != b.Distance) return a.Distance < b.Distance;
    return a.Feature < b.Feature;
  });
  return rows;
}

std::vector<std::string> SensitivityText(const Explanation& e, int width) {
  Lines lines{width, {}};
  if (e.OptionNames.size() < 2 || e.Ranking.empty()) return lines.Out;
  lines.Out.push_back("");
  lines.Out.push_back("Weight changes that change the winner");
  lines.Wrapped("One feature at a time, in two ways, nearest change first:", 2, 2);
  lines.Wrapped("alone: the nearest whole weight from 0 to 100 at which the winner changes (the other weights "
                "stay, the group's sum changes);",
                4, 4);
  lines.Wrapped("within its group: where the winner changes as the weight moves from 0 to its group's sum (the "
                "other weights rescaled, the sum stays: real weights, not whole ones a weights file could hold).",
                4, 4);
  const std::string winner = OptionOf(e, e.Ranking[0].Option);
  const std::vector<WeightRow> rows = JoinedWeightRows(e);
  // Both this message and the next can appear: without rows, the second tells that no group could
  // be rescaled at all.
  if (rows.empty()) {
    lines.Wrapped("none: " + winner + " stays the winner at every weight from 0 to 100 of every feature, and "
                  "wherever one weight is moved within its group",
                  2, 2);
  }
  if (e.Sensitivity.empty() && !e.Features.empty()) {
    lines.Wrapped("No group of features can be rescaled: each has a negative weight, a single feature or "
                  "weights that add up to 0.",
                  2, 2);
  }
  for (std::size_t k = 0; k < rows.size() && k < WeightRowsShown; ++k) {
    const WeightRow& row = rows[k];
    const std::string unrated = IsUnrated(e, row.Feature) ? " (not yet rated)" : "";
    lines.Wrapped(PathOf(e, row.Feature) + unrated + ", weight " + std::to_string(row.Weight), 2, 4);
    // Both labels are padded to 18 characters, the hanging indent, so wrapped text continues under
    // the value and not under the label.
    lines.Wrapped("alone:            " + (row.Alone != nullptr ? "at " + std::to_string(row.Alone->NewWeight) + ", " +
                                                                     OptionOf(e, row.Alone->Winner) + " wins"
                                                               : std::string("none from 0 to 100")),
                  4, 18);
    lines.Wrapped("within its group: " + (row.Group != nullptr ? GroupFlipText(e, *row.Group) + " of " +
                                                                     std::to_string(row.Group->Sum) + ", " +
                                                                     OptionOf(e, row.Group->FlipWinner) + " wins"
                                                               : std::string("none")),
                  4, 18);
  }
  // The rows are sorted by distance, which is what makes "none of them nearer" true.
  if (rows.size() > WeightRowsShown) {
    lines.Wrapped("and " + std::to_string(rows.size() - WeightRowsShown) +
                      " more features, none of them nearer (--format json lists every change)",
                  2, 4);
  }
  return lines.Out;
}
