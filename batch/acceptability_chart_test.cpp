#include "batch/acceptability_chart.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "batch/sureness_records_test.h"

namespace {

int Count(const std::string& page, const std::string& text) {
  int count = 0;
  // Moves on by one character after a hit, so overlapping hits would count too.
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++count;
  return count;
}

TEST(AcceptabilityChartTest, ABarPerOptionSplitByRankWithItsShareOfFirstPlaces) {
  const std::string page = AcceptabilitySection(SureCarsRecord());
  EXPECT_EQ(Count(page, "<div class=\"model keep\""), 2);
  const std::size_t weights = page.find("data-model=\"weights\"");
  const std::size_t near = page.find("data-model=\"near\"");
  ASSERT_NE(weights, std::string::npos);
  ASSERT_LT(weights, near);
  // Rows in the ranking's order, each with its share in full and as shown.
  const std::size_t brisa = page.find("<td class=\"name\">Brisa Estate</td>", weights);
  const std::size_t corvan = page.find("<td class=\"name\">Corvan Hybrid</td>", weights);
  EXPECT_LT(brisa, corvan);
  EXPECT_NE(page.find("data-share=\"0.8815\">88.2 %</td><td class=\"num error\">\u00b1 0.3</td>", brisa),
            std::string::npos);
  EXPECT_NE(page.find("data-share=\"0.9999\">&gt;99.9 %</td>", near), std::string::npos) << page;
  // Brisa Estate's bar: its three ranks, first place darkest, across the width.
  const std::size_t bar = page.find("<svg", brisa);
  const std::string brisaBar = page.substr(bar, page.find("</svg>", bar) - bar);
  EXPECT_EQ(Count(brisaBar, "<rect"), 3);
  EXPECT_NE(brisaBar.find("x=\"0.00\" y=\"2\" width=\"352.60\" height=\"12\" fill=\"hsl(212,52%,26.0%)\""),
            std::string::npos) << brisaBar;
  EXPECT_NE(brisaBar.find("<title>Brisa Estate, 2nd: 10.7 %</title>"), std::string::npos);
  EXPECT_NE(page.find("<strong>Brisa Estate</strong> comes first most often: in 88.2 % of the samples with the "
                      "weights drawn at random, each group&#39;s sum kept."),
            std::string::npos);
  EXPECT_NE(page.find("(\u00b12.5 weight points)"), std::string::npos);
  EXPECT_NE(page.find("its standard error, in percentage points."), std::string::npos);
  // A share of 0 has no error: the cell says so in words, the error cell is empty.
  EXPECT_NE(page.find("words\" data-share=\"0\">in no sample</td><td class=\"num error\"></td>", near), std::string::npos);
  EXPECT_EQ(Count(page, "<li><svg class=\"swatch\""), 4);  // 1st to 4th
}

// The page says what the text says: who comes first most often where it is
// not the ranking's winner, and why a model that varies nothing has no bars.
TEST(AcceptabilityChartTest, SaysWhoComesFirstMostOftenAndWhenNothingVaries) {
  Explanation e = SureCarsRecord();
  e.Acceptability[0].Shares[0][0] = 0.34;
  e.Acceptability[0].Shares[1][0] = 0.285;
  e.Acceptability[1].Fixed = FixedSamples::NoRescalableGroup;
  const std::string page = AcceptabilitySection(e);
  EXPECT_NE(page.find("<strong>Aurora Compact</strong> comes first most often: in 34.0 % of the samples with the "
                      "weights drawn at random, each group&#39;s sum kept. The ranking's winner, <strong>Brisa "
                      "Estate</strong>, is not the option that comes first most often: it comes first in 28.5 %."),
            std::string::npos) << page;
  const std::size_t near = page.find("data-model=\"near\"");
  ASSERT_NE(near, std::string::npos);
  EXPECT_NE(page.find("<p class=\"reading\">Nothing is drawn: no group of features can be rescaled", near),
            std::string::npos);
  EXPECT_EQ(page.find("<table", near), std::string::npos);
}

TEST(AcceptabilityChartTest, NamesAreEscapedAndNoSamplesNoSection) {
  Explanation e = SureCarsRecord();
  // Index 1 is Brisa Estate, the winner, so the changed name also passes through the bar's label,
  // its titles and the closing sentence.
  e.OptionNames[1] = "<b>&";
  e.Files.resize(1);
  const std::string page = AcceptabilitySection(e);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"name\">&lt;b&gt;&amp;</td>"), std::string::npos);
  EXPECT_NE(page.find("Drawing the values files again needs two files or more."), std::string::npos);
  e.Acceptability.clear();
  EXPECT_TRUE(AcceptabilitySection(e).empty());
}

}  // namespace
