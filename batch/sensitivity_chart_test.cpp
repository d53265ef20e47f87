/*
 * Renders the section from sample records and looks for exact fragments of the HTML, so a change
 * of attribute order or spacing in the markup can fail these tests. The tests alter a copy of the
 * record before rendering to reach the depth limit, unusual names and figures, and the limit on
 * plots. Expected counts include the legend where it shares markup with the plots.
 */
#include "batch/sensitivity_chart.h"

#include <cmath>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "batch/sureness_records_test.h"

namespace {

// Occurrences may overlap, as the search resumes one character after each hit.
int Count(const std::string& page, const std::string& text) {
  int count = 0;
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++count;
  return count;
}

TEST(SensitivityChartTest, APlotPerFeatureDownToTheDepthWithTheWeightNowAndTheFlipMarked) {
  Explanation e = SureCarsRecord();
  const std::string deep = SensitivitySection(e);  // --depth 2: Purchase price is drawn too
  EXPECT_EQ(Count(deep, "<figure class=\"plot keep\">"), 4);
  EXPECT_NE(deep.find("Purchase price <span class=\"weight\">50 of 100</span></figcaption>"),
            std::string::npos);
  // The same record, one level shallower: the plot of Purchase price goes and the other three
  // stay.
  e.ContributionDepth = 1;
  const std::string page = SensitivitySection(e);
  EXPECT_EQ(Count(page, "<figure class=\"plot keep\">"), 3);
  EXPECT_EQ(page.find("Purchase price"), std::string::npos);
  EXPECT_NE(page.find(">now 35</text>"), std::string::npos);
  // Flips above and below the weight now, each labelled with its exact digits.
  EXPECT_NE(page.find(">66.08</text>"), std::string::npos) << page;
  EXPECT_NE(page.find("Above 66.08, <strong>Aurora Compact</strong> wins."), std::string::npos);
  EXPECT_NE(page.find(">2.68</text>"), std::string::npos);
  EXPECT_NE(page.find("Below 2.68, <strong>Dalton SUV</strong> wins."), std::string::npos);
  EXPECT_NE(page.find("<strong>Brisa Estate</strong> wins at every weight from 0 to 100."), std::string::npos);
  EXPECT_EQ(Count(page, "<circle class=\"flip\""), 2 + 1);  // and the legend's
  // One line per option in its colour, the same as the legend's.
  EXPECT_EQ(Count(page, "<line class=\"option"), 3 * 4);
  // One line in each of the three plots and one swatch.
  EXPECT_EQ(Count(page, std::string("stroke=\"") + OptionColour(2) + "\""), 3 + 1);
  EXPECT_TRUE(page.find("real weights") != std::string::npos) << "says they are no file's weights";
}

TEST(SensitivityChartTest, NamesAreEscapedAndFiguresThatAreNoNumbersStayOutOfTheDrawing) {
  Explanation e = SureCarsRecord();
  e.Features[0].Name = "<b>";
  e.OptionNames[0] = "A&B";
  // Slopes are stored four to a feature, as the last test builds them, so these two belong to the
  // first entry's second and third options.
  e.SensitivitySlopes[1] = NAN;
  e.SensitivitySlopes[2] = INFINITY;
  const std::string page = SensitivitySection(e);
  // The page's own bold names use strong, so a b tag could only come from the feature's name.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<figcaption>&lt;b&gt; <span"), std::string::npos);
  EXPECT_NE(page.find("A&amp;B"), std::string::npos);
  // Looks only at the start of attribute values, where a coordinate would stand; words in text or
  // tooltips don't count.
  EXPECT_FALSE(std::regex_search(page, std::regex("=\"-?(nan|inf)"))) << "a coordinate not a number";
  EXPECT_EQ(Count(page, "<svg"), Count(page, "</svg>"));
}

// With more features than plots fit, those that flip are drawn first.
TEST(SensitivityChartTest, SixtyPlotsAtMostThoseThatFlipAmongThem) {
  Explanation e = SureCarsRecord();
  e.ContributionDepth = 1;
  e.Features.clear();
  e.Sensitivity.clear();
  e.SensitivitySlopes.clear();
  e.NearestFlips.clear();
  // The flipping entries below share this one fraction through index 0, and the others carry -1.
  e.FlipFractions = {{true, 40, 1}};
  for (int k = 0; k < 70; ++k) {
    e.Features.push_back({"F" + std::to_string(k), -1, 1});
    const bool flips = k % 14 == 13;  // F13, F27, F41, F55, F69
    e.Sensitivity.push_back({.Feature = k, .Weight = 1, .Flips = flips, .FlipAbove = true, .FlipWinner = 1,
                             .FlipFraction = flips ? 0 : -1, .Sum = 70, .FlipWeight = 40});
    // One slope for each of the record's four options, which were left in place.
    for (int o = 0; o < 4; ++o) e.SensitivitySlopes.push_back(0.01 * o);
    if (flips) e.NearestFlips.push_back(static_cast<std::size_t>(k));
  }
  const std::string page = SensitivitySection(e);
  // The five that flip and the first 55 of the others.
  EXPECT_EQ(Count(page, "<figure class=\"plot keep\">"), 60);
  for (const char* name : {"F13", "F27", "F41", "F55", "F69"}) {
    EXPECT_NE(page.find(std::string("<figcaption>") + name + " <span"), std::string::npos) << name;
  }
  // F0 to F58 hold four flips and 55 others, which fills the limit together with F69. F59 is the
  // first without a flip to be left out, though it comes before F69.
  EXPECT_EQ(page.find("<figcaption>F59 <span"), std::string::npos);
  EXPECT_NE(page.find("10 more features are not drawn; --format json lists every feature."), std::string::npos);
  EXPECT_TRUE(SensitivitySection(RankedOptionsRecord(1)).empty());
}

}  // namespace
