#include "batch/explain_text.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/batch_run_test.h"
#include "batch/exact_reference_test.h"
#include "batch/explanation_records_test.h"
#include "engine/engine_files_test.h"
#include "platform/file_name_text.h"

namespace {

// Display columns of a UTF-8 line: a wide character takes two.
std::size_t Columns(const std::string& line) { return Utf8Columns(line); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Random panels of names without digits, so that a figure touching another
// shows as two decimals followed by a digit, a sign, "inf" or "nan".
class RandomPanel {
 public:
  explicit RandomPanel(unsigned seed) : random_(seed) {}

  unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

  // Up to 255 characters: capitals, blanks now and then, glyphs above 127.
  std::string Name(std::size_t longest = 255) {
    const std::size_t length = 1 + Below(static_cast<unsigned>(longest));
    const bool blanks = Below(2) == 0;
    std::string name;
    for (std::size_t k = 0; k < length; ++k) {
      const unsigned pick = Below(40);
      if (blanks && pick < 6 && k > 0) name += ' ';
      else if (pick < 10) name += static_cast<char>(0x80 + Below(0x7F));
      else name += static_cast<char>('A' + Below(26));
    }
    return name;
  }

  std::int16_t Extreme(const std::vector<int>& choices) {
    const unsigned pick = Below(static_cast<unsigned>(choices.size()) + 1);
    if (pick == choices.size()) return static_cast<std::int16_t>(static_cast<int>(Below(65536)) - 32768);
    return static_cast<std::int16_t>(choices[pick]);
  }
  std::int16_t Weight() { return Extreme({-32768, -7, 0, 1, 50, 100, 400, 32767}); }
  std::int16_t Value() { return Extreme({-32768, -1, 0, 55, 100, 101, 32767}); }

  std::vector<WeightsFixtureNode> Features(int depth, int& budget) {
    std::vector<WeightsFixtureNode> list;
    const unsigned count = 1 + Below(4);
    for (unsigned k = 0; k < count && budget > 0; ++k, --budget) {
      WeightsFixtureNode node{Name(), "", Weight(), {}, {}};
      if (depth < 5 && Below(2) == 0) node.Children = Features(depth + 1, budget);
      list.push_back(std::move(node));
    }
    return list;
  }

 private:
  std::mt19937 random_;
};

int LeafCount(const std::vector<WeightsFixtureNode>& nodes) {
  int leaves = 0;
  for (const WeightsFixtureNode& node : nodes) leaves += node.Children.empty() ? 1 : LeafCount(node.Children);
  return leaves;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether the sentence `part` stands in `text` once every line that begins
// with a blank is joined to the one before.
bool HasSentence(std::string text, const std::string& part) {
  for (std::size_t at = text.find("\n "); at != std::string::npos; at = text.find("\n ", at)) {
    text.replace(at, text.find_first_not_of(' ', at + 1) - at, " ");
  }
  return Has(text, part);
}

// The tables' columns follow the ranking, named beside their numbers, so
// that column #1 is the winner's; the spread lists the options in that
// order too.
TEST(ExplanationTextRecordTest, ColumnsStandInTheOrderOfTheRanking) {
  const std::string text = FormatExplanationText(CarsRecord());
  EXPECT_TRUE(Has(text, "The tables below give the options in the order of the ranking:\n"
                             "    #1 Brisa Estate\n    #2 Corvan Hybrid\n    #3 Aurora Compact\n"
                             "    #4 Dalton SUV\n"))
      << text;
  EXPECT_TRUE(Has(text, "  ANNA.VAL, owner \"Anna\", its own winner: Brisa Estate\n"
                             "    score                                          82.20   76.60   64.90   60.10\n"));
  EXPECT_TRUE(Has(text, "  Costs (35)                                       24.29   27.54   29.31   12.02\n"));
  EXPECT_TRUE(Has(text, "  top level together                               81.60   76.33   65.25   59.33\n"));
  EXPECT_TRUE(Has(text, "  #1 Brisa Estate                                  80.90   82.20   81.60    0.54\n"
                             "  #2 Corvan Hybrid                                 76.00   76.60   76.33    0.25\n"));
}

// What the separating feature gives the winner, and what the other
// features add to it or give back, with figures that add up.
TEST(ExplanationTextRecordTest, TheSeparatingSentenceSaysWhatTheOtherFeaturesDo) {
  struct Case {
    FeaturePath Separating;
    const char* Sentence;
  };
  const Case cases[] = {
      {{"Practicality"},
       "Practicality gives Brisa Estate 6.36 points more than Corvan Hybrid; the other features "
       "give back 1.09, leaving 5.27."},
      {{"Safety"},
       "Safety gives Brisa Estate 0.37 points more than Corvan Hybrid; the other features add "
       "4.90, making 5.27."},
  };
  for (const Case& c : cases) {
    Explanation record = CarsRecord();
    record.Separating = c.Separating;
    const std::string text = FormatExplanationText(record);
    EXPECT_TRUE(HasSentence(text, c.Sentence)) << text;
    EXPECT_FALSE(HasSentence(text, "(The figures are rounded")) << "the figures add up";
  }
  EXPECT_TRUE(HasSentence(FormatExplanationText(RankedOptionsRecord(2)), "Whole gives O1 10.00 points more than O2.\n"))
      << "no other features to speak of";
}

// Where shown parts miss their shown total, a note says why: Space and
// Range per tank at 13.046 and 9.606 for Brisa Estate, shown as 13.05 and
// 9.61 under Practicality's 22.652, shown as 22.65; or the top level alone,
// four parts each a little above its shown figure, which add up to 81.606
// and are shown as 81.59 under the score of 81.60.
TEST(ExplanationTextRecordTest, ANoteSaysTheFiguresAreRoundedWhereTheyDoNotAddUp) {
  Explanation children = CarsRecord();
  children.Contributions[4].Scores[1] = Figure(22.652);
  children.Contributions[5].Scores[1] = Figure(13.046);
  children.Contributions[6].Scores[1] = Figure(9.606);
  Explanation top = CarsRecord();
  top.ContributionDepth = 1;
  top.Contributions = {{{"Costs"}, 1, 35, Reals({29.31, 24.294, 27.54, 12.02})},
                       {{"Safety"}, 1, 25, Reals({12.13, 23.584, 23.21, 17.08})},
                       {{"Practicality"}, 1, 25, Reals({10.1, 22.654, 16.29, 17.3})},
                       {{"Comfort"}, 1, 15, Reals({13.71, 11.074, 9.293333, 12.933333})}};
  top.Separating = {"Costs"};  // a lead of the second's: no sentence to add up
  for (const Explanation& record : {children, top}) {
    const std::string text = FormatExplanationText(record);
    EXPECT_TRUE(HasSentence(text, "\n(The figures are rounded to two decimals and the totals are exact, "
                                  "so rounded parts may not add up to their total.)\n"))
        << text;
  }
}

class ExplanationTextTest : public CalcTest {};

void ExpectFitsAndFiguresApart(const std::string& text) {
  static const std::regex touching(R"(\d\.\d\d[-0-9in]|(inf|nan)[-0-9])");
  for (const std::string& line : Lines(text)) {
    EXPECT_LE(Columns(line), 80u) << line;
    EXPECT_FALSE(std::regex_search(line, touching)) << line;
  }
}

// Long names with and without blanks, extreme weights and values, up to
// nine options and five levels: every line fits 80 columns, and no figure
// runs into the next.
TEST_F(ExplanationTextTest, EveryLineFitsEightyColumnsOnRandomPanels) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomPanel random(seed);
    const std::string directory = "panel" + std::to_string(seed);
    std::filesystem::create_directory(directory);
    WeightsFixture weights;
    const unsigned options = 1 + random.Below(9);
    for (unsigned k = 0; k < options; ++k) weights.Options.push_back(random.Name());
    int budget = 14;
    weights.Features = random.Features(1, budget);
    WriteFileBytes(directory + "/P.WGT", WeightsFileBytes(weights));
    const unsigned files = 1 + random.Below(4);
    for (unsigned f = 0; f < files; ++f) {
      std::vector<std::int16_t> values;
      for (int k = 0; k < LeafCount(weights.Features) * static_cast<int>(options); ++k) {
        values.push_back(random.Value());
      }
      // File names in UTF-8 as the file system holds them, wide characters too.
      std::string name;
      for (std::size_t k = 1 + random.Below(60); k > 0; --k) {
        name += random.Below(5) == 0 ? std::string("\xE6\x97\xA5") : std::string(1, static_cast<char>('A' + random.Below(26)));
      }
      WriteFileBytes(directory + "/" + name + ".VAL", ValuesFileBytes(random.Name(), values));
    }
    const std::string depth = std::to_string(1 + random.Below(5));
    const Outcome run = RunVorncalc({"--explain", "--depth", depth, directory});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectFitsAndFiguresApart(run.Out);
  }
}

WeightsFixtureNode Chain(int levels) {
  WeightsFixtureNode node{"Leaf", "", 32767, {}, {}};
  for (int level = 1; level < levels; ++level) {
    WeightsFixtureNode parent{"Level", "", 32767, {}, {}};
    parent.Children.push_back(std::move(node));
    node = std::move(parent);
  }
  return node;
}

// Chains at the largest weight: of 118 levels, which give figures of about
// 300 digits, and of 125, which give infinities and their differences.
TEST_F(ExplanationTextTest, FiguresOfHundredsOfDigitsStillFit) {
  WeightsFixture weights;
  for (int k = 0; k < 9; ++k) weights.Options.push_back(std::string(1, static_cast<char>('A' + k)));
  weights.Features = {Chain(118), Chain(125), {"Short", "", 1, {}, {}}};
  WriteFileBytes("DEEP.WGT", WeightsFileBytes(weights));
  for (const char* file : {"ONE.VAL", "TWO.VAL"}) {
    std::vector<std::int16_t> values;
    for (int k = 0; k < 27; ++k) values.push_back(static_cast<std::int16_t>(file[0] == 'O' ? 32767 - k : k - 13));
    WriteFileBytes(file, ValuesFileBytes(file, values));
  }
  for (const char* depth : {"1", "120"}) {
    const Outcome run = RunVorncalc({"--explain", "--depth", depth});
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectFitsAndFiguresApart(run.Out);
    EXPECT_NE(run.Out.find("inf"), std::string::npos);
    // A figure wider than a line goes on, cut, on the lines below its head.
    EXPECT_TRUE(std::regex_search(run.Out, std::regex("\n      #1\n      [0-9]{74}\n"))) << run.Out;
  }
}

// Every two-decimal figure of the text is the exact fraction rounded half
// away from zero: the scores of the ranking and of every file, the
// contributions at every depth and the top level together, the separating
// sentence, the margin, the spread's lowest, highest and mean, and the
// standard deviation from the exact variance. The panels go 8 levels deep,
// and a third of them rate in quarters, so that many figures lie exactly
// halfway.
TEST_F(ExplanationTextTest, EveryFigureIsTheExactFractionRounded) {
  using namespace exact_reference;
  std::mt19937 random(4873);
  FigureCounts counts;
  for (int round = 0; round < 60; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const ExplainedPanel panel = ExplainRandomPanel(random, round);
    const Explanation& e = panel.Of;
    const Reference& ref = panel.Exact;
    const std::string& where = panel.Where;
    const std::string text = FormatExplanationText(e);
    counts.DeepPanels += panel.Made.Depth >= 7;
    auto inRankOrder = [&](const std::vector<std::string>& byOption) {
      std::vector<std::string> ranked;
      for (int option : panel.Order) ranked.push_back(byOption[static_cast<std::size_t>(option - 1)]);
      return ranked;
    };

    ASSERT_EQ(e.Ranking.size(), panel.Order.size()) << where;
    std::vector<std::string> scores;
    for (std::size_t k = 0; k < panel.Order.size(); ++k) {
      ASSERT_EQ(e.Ranking[k].Option, panel.Order[k]) << where;
      scores.push_back(counts.Expect(e.Ranking[k].Score, ref.Averages[panel.Order[k] - 1], where + " ranking"));
      const std::string line = NumbersAfter(text, "    " + panel.Name(panel.Order[k]) + ".").at(0);
      EXPECT_EQ(line.substr(line.size() - scores.back().size()), scores.back()) << where;
    }
    const int first = panel.Order[0], second = panel.Order[1];
    const Fraction margin = ref.Averages[first - 1] + Negated(ref.Averages[second - 1]);
    const std::string marginText = counts.Expect(e.Margin, margin, where + " margin");
    // An exact tie is said as the page says it; a margin that rounds to 0.00 is "less than 0.01".
    const std::string standing =
        margin.Known && margin.N == 0
            ? panel.Name(first) + " and " + panel.Name(second) + " are tied at " + scores[0] + " points; " +
                  panel.Name(first) + " is ranked first."
            : " leads " + panel.Name(second) + " by " + (marginText == "0.00" ? "less than 0.01" : marginText) +
                  " points.";
    EXPECT_TRUE(Has(Joined(text), standing)) << where;
    EXPECT_TRUE(Has(Joined(text), "Margin: " + marginText + " points")) << where;

    for (std::size_t f = 0; f < e.Files.size(); ++f) {
      std::vector<std::string> byOption;
      for (int i = 0; i < panel.Options(); ++i) {
        byOption.push_back(counts.Expect(e.Files[f].Scores[i], ref.FileScores[f][i], where + " file score"));
      }
      const std::size_t at = text.find("  " + e.Files[f].File + ", owner");
      ASSERT_NE(at, std::string::npos) << where;
      EXPECT_EQ(NumbersAfter(text.substr(at), "    score"), inRankOrder(byOption)) << where;
    }

    ASSERT_EQ(e.Contributions.size(), ref.Order.size()) << where;
    for (const Contribution& c : e.Contributions) {
      const std::vector<Fraction>& exact = ref.Contribution.at(c.Path.back());
      std::vector<std::string> byOption;
      for (int i = 0; i < panel.Options(); ++i) {
        byOption.push_back(counts.Expect(c.Scores[i], exact[i], where + " contribution"));
      }
      const std::string label =
          std::string(2 * std::min(c.Depth, 12), ' ') + c.Path.back() + " (" + std::to_string(c.Weight) + ")";
      EXPECT_EQ(NumbersAfter(text, label), inRankOrder(byOption)) << where << " " << label;
    }
    EXPECT_EQ(NumbersAfter(text, "  top level together"), scores) << where;
    if (!e.Separating.empty()) {
      const std::vector<Fraction>& exact = ref.Contribution.at(e.Separating.back());
      const Fraction lead = exact[first - 1] + Negated(exact[second - 1]);
      if (!lead.Known || lead.N > 0) {
        EXPECT_TRUE(Has(Joined(text), "gives " + panel.Name(first) + " " + Rounded(lead) + " points more than " +
                                          panel.Name(second)))
            << where;
        const Fraction others = margin + Negated(lead);
        if (others.N != 0 && e.Contributions.front().Depth == 1 && panel.Made.Weights.Features.size() > 1) {
          const std::string rest = others.N < 0 ? "give back " + Rounded(Negated(others)) + ", leaving "
                                                : "add " + Rounded(others) + ", making ";
          EXPECT_TRUE(Has(Joined(text), "the other features " + rest + marginText + ".")) << where;
        }
      }
    }

    for (const OptionSpread& s : e.Spread) {
      const ExactSpread exact = SpreadOf(ref, s.Option);
      std::vector<std::string> wanted = {counts.Expect(s.Min, exact.Low, where + " lowest"),
                                         counts.Expect(s.Max, exact.High, where + " highest"),
                                         counts.Expect(s.Mean, exact.Mean, where + " mean")};
      const std::string root = RootRounded(exact.Variance);
      if (!root.empty()) {
        EXPECT_EQ(FigureText(s.StandardDeviation), root) << where << " sd";
      }
      wanted.push_back(FigureText(s.StandardDeviation));
      const std::size_t rank =
          static_cast<std::size_t>(std::find(panel.Order.begin(), panel.Order.end(), s.Option) - panel.Order.begin()) + 1;
      EXPECT_EQ(NumbersAfter(text, "  #" + std::to_string(rank) + " " + panel.Name(s.Option)), wanted) << where;
    }
  }
  // The rounds reach deep trees, halfway figures and figures whose real
  // would round the other way.
  EXPECT_GT(counts.DeepPanels, 10);
  EXPECT_GT(counts.Figures, 2000);
  EXPECT_GT(counts.Halfway, 50);
  EXPECT_GT(counts.RealsDiffer, 0);
}

}  // namespace
