#include "batch/sensitivity_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/sureness_records_test.h"
#include "platform/file_name_text.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Nearest flip first, the weight with two decimals from its exact fraction
// (2.675 is 2.68, where the double would give 2.67), and the side of it on
// which the winner changes: below, above, or at the end of the range alone.
TEST(SensitivityTextTest, NamesTheFlipsNearestFirstWithTheirExactDigitsAndSides) {
  Explanation e = SureCarsRecord();
  const std::string text = Joined(SensitivityText(e, 80));
  const std::size_t comfort = text.find("    Comfort: 15 of 100; below 2.68, Dalton SUV wins\n");
  const std::size_t costs = text.find("    Costs: 35 of 100; above 66.08, Aurora Compact wins\n");
  ASSERT_NE(comfort, std::string::npos) << text;
  ASSERT_NE(costs, std::string::npos) << text;
  EXPECT_LT(comfort, costs);
  EXPECT_NE(text.find("real weights"), std::string::npos) << "says they are no file's weights";
  EXPECT_EQ(text.find("Safety"), std::string::npos) << "a feature without a flip is not listed";
  e.Sensitivity[0].FlipWeight = 100;
  e.FlipFractions[0] = {true, 100, 1};
  EXPECT_NE(Joined(SensitivityText(e, 80)).find("    Costs: 35 of 100; at 100.00, Aurora Compact wins\n"),
            std::string::npos);
}

TEST(SensitivityTextTest, ListsFifteenKeepsEightyColumnsAndSaysWhenNothingFlips) {
  Explanation e = SureCarsRecord();
  e.Features[0].Name = std::string(120, 'C');
  e.NearestFlips.clear();
  for (int k = 0; k < 17; ++k) e.NearestFlips.push_back(0);
  const std::vector<std::string> lines = SensitivityText(e, 80);
  for (const std::string& line : lines) EXPECT_LE(Utf8Columns(line), 80u) << line;
  const std::string text = Joined(lines);
  EXPECT_NE(text.find("    and 2 more, none of them nearer its own weight (--format json lists every\n"
                      "        feature)\n"),
            std::string::npos) << text;

  e.NearestFlips.clear();
  EXPECT_NE(Joined(SensitivityText(e, 80)).find("none: Brisa Estate stays the winner wherever one weight is moved"),
            std::string::npos);
  e.Sensitivity.clear();
  EXPECT_NE(Joined(SensitivityText(e, 80)).find("No group of features can be rescaled"), std::string::npos);
  EXPECT_TRUE(SensitivityText(RankedOptionsRecord(1), 80).empty());
}

}  // namespace
