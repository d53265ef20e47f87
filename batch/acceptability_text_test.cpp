/*
 * Checks the plain text by joining its lines and searching for whole rows, blanks included, so a
 * shift of one column fails a test. The second test forces the layout for a long name and the note
 * for a single file. Both work on copies of SureCarsRecord at a width of 80.
 */
#include "batch/acceptability_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/sureness_records_test.h"
#include "platform/file_name_text.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  // Ending each line with a line break lets a search text pin the end of a row, or the place where
  // a sentence wraps.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(AcceptabilityTextTest, ATableAndASentencePerModelInTheRankingsOrder) {
  const std::string text = Joined(AcceptabilityText(SureCarsRecord(), 80));
  EXPECT_NE(text.find("(10,000 samples of each kind, seed 1;"), std::string::npos) << text;
  // The figures end in column 64: 48 for the name and 16 for the first share. "88.2 % ± 0.3" is 12
  // columns wide, so 52 come before it.
  const std::size_t brisa = text.find("    Brisa Estate                                    88.2 % \u00b1 0.3          98.8 %\n");
  const std::size_t corvan = text.find("    Corvan Hybrid                                    6.8 % \u00b1 0.3          79.2 %\n");
  ASSERT_NE(brisa, std::string::npos) << text;
  EXPECT_LT(brisa, corvan);
  EXPECT_NE(text.find("Brisa Estate comes first in 88.2 % of the samples with the weights drawn at\n    random, each "
                      "group's sum kept."),
            std::string::npos);
  // Near the panel's own weights: "never" and "always" are told apart.
  EXPECT_NE(text.find("Weights drawn near the panel's own (\u00b12.5 points)"), std::string::npos);
  Explanation small = SureCarsRecord();
  // Index 1 is the model near the panel's own weights. The smallest spread the command line takes
  // has to keep its sixth decimal.
  small.Acceptability[1].Spread = 0.000001;
  EXPECT_NE(Joined(AcceptabilityText(small, 80)).find("(\u00b10.000001 points)"), std::string::npos);
  EXPECT_NE(text.find("    Brisa Estate                                   >99.9 % \u00b1 0.0         100.0 %\n"),
            std::string::npos);
  // "0.0 %" beside "<0.1 %": no sample put this option first, but a few put it in the first two.
  EXPECT_NE(text.find("    Aurora Compact                                   0.0 % \u00b1 0.0          <0.1 %\n"),
            std::string::npos) << text;
}

TEST(AcceptabilityTextTest, KeepsEightyColumnsAndTellsWhyThereIsNoBootstrap) {
  Explanation e = SureCarsRecord();
  // Ninety letters without a blank are wider than a whole line, so the wrapping has to break
  // inside the word.
  e.OptionNames[1] = std::string(90, 'B');
  e.Files.resize(1);
  const std::vector<std::string> lines = AcceptabilityText(e, 80);
  for (const std::string& line : lines) EXPECT_LE(Utf8Columns(line), 80u) << line;
  const std::string text = Joined(lines);
  // The line break and 52 blanks show that the figures stand alone on their line, in the same
  // columns as beside a short name.
  EXPECT_NE(text.find("\n" + std::string(52, ' ') + "88.2 % \u00b1 0.3          98.8 %\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(Drawing the values files again needs two files or more.)"), std::string::npos);
  e.Acceptability.clear();
  EXPECT_TRUE(AcceptabilityText(e, 80).empty());
}

}  // namespace
