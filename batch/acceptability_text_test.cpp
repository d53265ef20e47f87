/*
 * Checks the text section against the shared cars record, mostly by looking for exact pieces of
 * the finished lines. The tests cover the layout of the tables, the sentence on first places,
 * models whose samples cannot differ, and the limit of 80 columns. Each case changes its own copy
 * of the record, so no test depends on another. Joined puts the lines into one string, which lets
 * a search include the line ends.
 */
#include "batch/acceptability_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/sureness_records_test.h"
#include "model/text.h"
#include "platform/file_name_text.h"

namespace {

// Every line gets a newline, the last one too, so a search text ending in "\n" proves that nothing
// follows the figures on that line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(AcceptabilityTextTest, ATableAndASentencePerModelInTheRankingsOrder) {
  const std::string text = Joined(AcceptabilityText(SureCarsRecord(), 80));
  EXPECT_NE(text.find("(10,000 samples of each kind, seed 1;"), std::string::npos) << text;
  EXPECT_NE(text.find("after the share of first places its standard error, in percentage points)"),
            std::string::npos) << text;
  // At a width of 80 the name starts after 4 blanks, the first figure ends at column 64 and the
  // second at column 80. The blanks are part of the check, so a change to FigureWidth or the
  // indent shows up here.
  const std::size_t brisa = text.find("    Brisa Estate                                    88.2 % \u00b1 0.3          98.8 %\n");
  const std::size_t corvan = text.find("    Corvan Hybrid                                    6.8 % \u00b1 0.3          79.2 %\n");
  ASSERT_NE(brisa, std::string::npos) << text;
  EXPECT_LT(brisa, corvan);
  EXPECT_NE(text.find("Brisa Estate comes first most often: in 88.2 % of the samples with the weights\n"
                      "    drawn at random, each group's sum kept."),
            std::string::npos);
  EXPECT_NE(text.find("Weights drawn near the panel's own (\u00b12.5 weight points)"), std::string::npos);
  Explanation small = SureCarsRecord();
  // The smallest spread that six decimals can hold; it must come out neither as 0 nor with an
  // exponent.
  small.Acceptability[1].Spread = 0.000001;
  EXPECT_NE(Joined(AcceptabilityText(small, 80)).find("(\u00b10.000001 weight points)"), std::string::npos);
  // "Never" and "always" are told apart; a share of 0 has no error to give.
  EXPECT_NE(text.find("    Brisa Estate                                  >99.9 % \u00b1 <0.1         100.0 %\n"),
            std::string::npos);
  EXPECT_NE(text.find("    Aurora Compact                                  in no sample          <0.1 %\n"),
            std::string::npos) << text;
}

// The sentence names the option that comes first most often, and says so
// when that is not the ranking's winner; options tied at the most are
// named together, in the order of the ranking; a share of every sample is
// said in words.
TEST(AcceptabilityTextTest, TheSentenceNamesWhoComesFirstMostOften) {
  // The cases in turn: another option leads and the winner has a share, another leads and the
  // winner has none, a tie that includes the winner, a tie without it, and a share of exactly 1.
  struct Case {
    std::vector<double> Firsts;  // option order: Aurora, Brisa, Corvan, Dalton
    const char* Sentence;
  };
  const Case cases[] = {
      {{0.34, 0.285, 0.2, 0.175},
       "Aurora Compact comes first most often: in 34.0 % of the samples with the weights drawn at random, each "
       "group's sum kept. The ranking's winner, Brisa Estate, is not the option that comes first most often: it "
       "comes first in 28.5 %."},
      {{0.6, 0, 0.4, 0},
       "Aurora Compact comes first most often: in 60.0 % of the samples with the weights drawn at random, each "
       "group's sum kept. The ranking's winner, Brisa Estate, is not the option that comes first most often: it "
       "never comes first."},
      {{0.1, 0.3, 0.3, 0.3},
       "Brisa Estate, Corvan Hybrid and Dalton SUV come first most often, each in 30.0 % of the samples with the "
       "weights drawn at random, each group's sum kept. The ranking's winner, Brisa Estate, is one of them."},
      {{0.4, 0.2, 0.4, 0},
       "Corvan Hybrid and Aurora Compact come first most often, each in 40.0 % of the samples with the weights "
       "drawn at random, each group's sum kept. The ranking's winner, Brisa Estate, is not the option that comes "
       "first most often: it comes first in 20.0 %."},
      {{0, 1, 0, 0}, "Brisa Estate comes first in every sample with the weights drawn at random, each group's sum kept."},
  };
  // The order must be that of the option numbers, since FirstPlaceSentence looks names up by
  // number less 1. The ranking has its own order, which is why Corvan is named before Aurora in
  // the fourth case.
  const std::vector<std::string> names = {"Aurora Compact", "Brisa Estate", "Corvan Hybrid", "Dalton SUV"};
  for (const Case& c : cases) {
    Explanation e = SureCarsRecord();
    RankAcceptability& model = e.Acceptability[0];
    // Only the first places are replaced, so an option's shares need no longer add up to 1. The
    // sentence reads nothing but index 0, so that does not matter to it.
    for (std::size_t o = 0; o < c.Firsts.size(); ++o) model.Shares[o][0] = c.Firsts[o];
    EXPECT_EQ(FirstPlaceSentence(e, model, names, ModelDescription(model)), c.Sentence);
    std::string flat;  // the text's lines joined back into one
    // The section wraps and indents the sentence. Trimming each line and joining with one blank
    // undoes this, so the same words can be looked for whatever the line breaks.
    for (const std::string& line : AcceptabilityText(e, 80)) flat += " " + TrimLeft(line);
    EXPECT_NE(flat.find(c.Sentence), std::string::npos) << flat;
  }
}

// A model that can draw nothing different says why, and shows no table of
// shares of 100 %; one sample is one.
TEST(AcceptabilityTextTest, SaysWhenAModelVariesNothing) {
  // Each text is cut short enough to stay on the first wrapped line, since the search below runs
  // over lines that are not joined back.
  const std::pair<FixedSamples, const char*> cases[] = {
      {FixedSamples::NoRescalableGroup, "Nothing is drawn: no group of features can be rescaled"},
      {FixedSamples::AllScoresZero, "Nothing varies: every option scores 0 whatever the weights, so every"},
      {FixedSamples::FilesAlike, "Nothing varies: every values file gives the same scores, so every sample"},
  };
  for (const auto& [fixed, words] : cases) {
    Explanation e = SureCarsRecord();
    e.Acceptability[0].Fixed = fixed;
    const std::string text = Joined(AcceptabilityText(e, 80));
    const std::size_t near = text.find("Weights drawn near");
    ASSERT_NE(near, std::string::npos);
    // The reason has to stand before the second model's heading, so under the first. If it were
    // absent, find would return npos, which is larger than any position, and the check would fail.
    EXPECT_LT(text.find(words), near) << text;
    EXPECT_EQ(text.find("88.2 %"), std::string::npos) << "no table for the model that varies nothing";
    EXPECT_NE(text.find(">99.9 %"), std::string::npos) << "the other model keeps its table";
  }
  Explanation one = SureCarsRecord();
  // The heading reads the count from the first model; setting every model keeps "of each kind"
  // true.
  for (RankAcceptability& model : one.Acceptability) model.Samples = 1;
  EXPECT_NE(Joined(AcceptabilityText(one, 80)).find("(1 sample of each kind, seed 1;"), std::string::npos);
}

TEST(AcceptabilityTextTest, KeepsEightyColumnsAndTellsWhyThereIsNoBootstrap) {
  Explanation e = SureCarsRecord();
  // 90 characters are more than the 43 a name may take in its row and more than a whole line, so
  // the name has to be broken inside the word as well.
  e.OptionNames[1] = std::string(90, 'B');
  // One file left is what brings the closing note on drawing the files again.
  e.Files.resize(1);
  const std::vector<std::string> lines = AcceptabilityText(e, 80);
  for (const std::string& line : lines) EXPECT_LE(Utf8Columns(line), 80u) << line;
  const std::string text = Joined(lines);
  // The figures stand on a line without the name: 48 blanks for the names' part and 4 to bring the
  // 12 columns of the share up to 16, which makes 52.
  EXPECT_NE(text.find("\n" + std::string(52, ' ') + "88.2 % \u00b1 0.3          98.8 %\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(Drawing the values files again needs two files or more.)"), std::string::npos);
  e.Acceptability.clear();
  EXPECT_TRUE(AcceptabilityText(e, 80).empty());
}

}  // namespace
