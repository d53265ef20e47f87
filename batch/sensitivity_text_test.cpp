/*
 * Checks the text table against fixed records and its joined rows against random panels. The
 * record tests compare whole blocks of output, then edit the explanation in place to reach the end
 * of the range, the row limit and the messages for empty lists. The panel test rebuilds both
 * analyses as maps by feature and compares each row with them, so it depends on the explanation
 * staying in place while the pointers are in use.
 */
#include "batch/sensitivity_text.h"

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/sureness_records_test.h"
#include "engine/engine_files_test.h"
#include "engine/explain.h"
#include "engine/plain_panel_test.h"
#include "platform/file_name_text.h"

namespace {

// Ends each line with a newline, so that a search can match a block of several whole lines.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// One block per feature, the nearest change of either kind first, each
// weight of a group with two decimals from its exact fraction (2.675 is
// 2.68, where the double would give 2.67) and the side it changes on:
// below, above, or at the end of the range alone.
TEST(SensitivityTextTest, EachFeatureGivesBothChangesNearestFirstWithTheirExactDigits) {
  Explanation e = SureCarsRecord();
  const std::string text = Joined(SensitivityText(e, 80));
  const std::string comfort =
      "  Comfort, weight 15\n"
      "    alone:            none from 0 to 100\n"
      "    within its group: below 2.68 of 100, Dalton SUV wins\n";
  const std::string safety =
      "  Safety, weight 25\n"
      "    alone:            at 0, Corvan Hybrid wins\n"
      "    within its group: none\n";
  const std::string costs =
      "  Costs, weight 35\n"
      "    alone:            none from 0 to 100\n"
      "    within its group: above 66.08 of 100, Aurora Compact wins\n";
  const std::string running =
      "  Costs > Running costs, weight 50\n"
      "    alone:            at 96, Corvan Hybrid wins\n"
      "    within its group: none\n";
  // Each block must start after the one before. From the current weights the nearest changes are
  // about 12.3, 25, 31.1 and 46 away, which gives this order although Safety and Running costs
  // change only alone and the other two only within their group. Starting at 0 works because the
  // heading comes before the first block.
  std::size_t last = 0;
  for (const std::string& block : {comfort, safety, costs, running}) {
    const std::size_t at = text.find(block);
    ASSERT_NE(at, std::string::npos) << block << "\n" << text;
    EXPECT_GT(at, last) << block;
    last = at;
  }
  EXPECT_NE(text.find("real weights"), std::string::npos) << "says they are no file's weights";
  EXPECT_NE(text.find("    alone: the nearest whole weight from 0 to 100 at which the winner changes\n"
                      "        (the other weights stay, the group's sum changes);\n"),
            std::string::npos)
      << text;
  // The double decides between "at" and "above", while the digits come from the fraction, so both
  // are set to 100.
  e.Sensitivity[0].FlipWeight = 100;
  e.FlipFractions[0] = {true, 100, 1};
  EXPECT_NE(Joined(SensitivityText(e, 80)).find("    within its group: at 100.00 of 100, Aurora Compact wins\n"),
            std::string::npos);
}

TEST(SensitivityTextTest, ListsFifteenKeepsEightyColumnsAndSaysWhenNothingFlips) {
  Explanation e = SureCarsRecord();
  // A name longer than the line cannot be kept whole, so this tests that even such a name stays
  // within 80 columns.
  e.Features[0].Name = std::string(120, 'C');
  // Each extra feature would change from 10 to 100, a distance of 90, so all 16 sort behind the
  // record's own four. The feature is added first because the change refers to it by its index,
  // size() - 1.
  for (int k = 0; k < 16; ++k) {
    e.Features.push_back({"Extra " + std::to_string(k), -1, 1});
    e.WeightChanges.push_back({static_cast<std::int32_t>(e.Features.size() - 1), 10, 100, 3});
  }
  const std::vector<std::string> lines = SensitivityText(e, 80);
  for (const std::string& line : lines) EXPECT_LE(Utf8Columns(line), 80u) << line;
  const std::string text = Joined(lines);
  // 4 + 16 features with a change, 15 shown.
  EXPECT_NE(text.find("  and 5 more features, none of them nearer (--format json lists every change)\n"),
            std::string::npos) << text;

  // NearestFlips holds positions in Sensitivity, so it is emptied before Sensitivity is. With only
  // these two lists empty there are no rows, but groups that can be rescaled remain.
  e.NearestFlips.clear();
  e.WeightChanges.clear();
  EXPECT_NE(Joined(SensitivityText(e, 80)).find("none: Brisa Estate stays the winner at every weight from 0 to 100"),
            std::string::npos);
  e.Sensitivity.clear();
  EXPECT_NE(Joined(SensitivityText(e, 80)).find("No group of features can be rescaled"), std::string::npos);
  // With a single option there is no other winner, so not even the heading is written.
  EXPECT_TRUE(SensitivityText(RankedOptionsRecord(1), 80).empty());
}

}  // namespace

namespace {

class JoinedWeightsTest : public CalcTest {};

// On random panels, one row per feature that either analysis lists, and in
// it exactly what each analysis found for that feature; nearest first.
TEST_F(JoinedWeightsTest, EachRowHoldsBothAnalysesOfItsFeature) {
  // The fixed seed starts the same sequence on every run, so a failing round can be repeated.
  std::mt19937 random(2207);
  // Count the kinds of rows met, for the check after the loop.
  int both = 0, aloneOnly = 0, groupOnly = 0;
  for (int round = 0; round < 40; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    // The arguments cycle with the round: 2 to 4, then 1 to 4, and the flag is set in every fourth
    // round.
    WritePlainPanel(MakePlainPanel(random, 2 + round % 3, 1 + round % 4, 3, round % 4 == 3));
    LoadAndPrepare("PANEL.WGT");
    const Explanation e = ExplainDirectory(1, nullptr, SamplingSettings{0, 1, 10});
    const std::vector<WeightRow> rows = JoinedWeightRows(e);
    // The maps hold addresses of elements in `e`, the same ones the rows should hold.
    std::map<std::int32_t, const WeightChange*> alone;
    std::map<std::int32_t, const WeightSensitivity*> group;
    for (const WeightChange& change : e.WeightChanges) alone[change.Feature] = &change;
    for (std::size_t k : e.NearestFlips) group[e.Sensitivity[k].Feature] = &e.Sensitivity[k];
    std::set<std::int32_t> features;
    double last = 0;
    for (const WeightRow& row : rows) {
      const std::string where = "round " + std::to_string(round) + ", feature " + std::to_string(row.Feature);
      EXPECT_TRUE(features.insert(row.Feature).second) << where << ": one row per feature";
      // Compares addresses, not contents: the row must point at the very element of `e`, or be
      // null where that analysis has nothing.
      EXPECT_EQ(row.Alone, alone.count(row.Feature) ? alone[row.Feature] : nullptr) << where;
      EXPECT_EQ(row.Group, group.count(row.Feature) ? group[row.Feature] : nullptr) << where;
      // Repeats the subtraction of JoinedWeightRows, so exact equality of the doubles can be asked
      // for. A row with neither change would stay at infinity.
      double nearest = INFINITY;
      if (row.Alone != nullptr) nearest = std::abs(row.Alone->NewWeight - row.Alone->Weight);
      if (row.Group != nullptr) nearest = std::min(nearest, std::fabs(row.Group->FlipWeight - row.Group->Weight));
      EXPECT_EQ(row.Distance, nearest) << where;
      EXPECT_GE(row.Distance, last) << where;
      last = row.Distance;
      both += row.Alone != nullptr && row.Group != nullptr;
      aloneOnly += row.Alone != nullptr && row.Group == nullptr;
      groupOnly += row.Alone == nullptr && row.Group != nullptr;
    }
    // The checks above see only rows that exist; comparing the count with the union of both maps
    // catches a feature that was left out.
    EXPECT_EQ(features.size(), [&] {
      std::set<std::int32_t> all;
      for (const auto& [feature, change] : alone) all.insert(feature);
      for (const auto& [feature, entry] : group) all.insert(feature);
      return all.size();
    }()) << "round " << round;
  }
  // Without these the test could pass on panels that gave no rows, or never one with both changes.
  EXPECT_GT(both, 5);
  EXPECT_GT(aloneOnly + groupOnly, 5);
}

}  // namespace
