/*
 * Checks the page by rendering a record to one string and searching it for exact fragments. A
 * typical test takes a ready-made record, overwrites the few fields that matter, renders it, and
 * narrows the page to one section or table before looking for text or counting it. Drawings are
 * checked by reading coordinates back out of the SVG with regular expressions. The last test works
 * on random panels instead and compares the figures with exact fractions computed apart from the
 * record.
 */
#include "batch/explain_html.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/exact_reference_test.h"
#include "batch/explanation_records_test.h"
#include "batch/page_text.h"
#include "engine/score_text.h"
#include "model/text.h"

namespace {

// A byte-for-byte search: an expected fragment has to repeat the page's attribute order, spacing
// and escapes exactly, so a harmless change of markup also needs a change here.
bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// The search resumes one byte after the start of each hit, so overlapping occurrences count
// separately: "aa" is found twice in "aaa".
int Count(const std::string& page, const std::string& text) {
  int count = 0;
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++count;
  return count;
}

// The part of the page from the first `from` to the next `to` after it.
std::string Between(const std::string& page, const std::string& from, const std::string& to) {
  // The result begins with `from` itself and stops before `to`. The search for `to` starts at the
  // same place, so `to` must not occur inside `from`.
  const std::size_t start = page.find(from);
  // A missing start gives an empty string, in which nothing is found. A check that something is
  // absent therefore says little unless another check shows that the section exists.
  if (start == std::string::npos) return "";
  const std::size_t end = page.find(to, start);
  // Without an end marker the rest of the page is returned.
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(EscapeHtmlTest, WritesTheFiveMarkupCharactersAsReferences) {
  EXPECT_EQ(EscapeHtml("<b>"), "&lt;b&gt;");
  EXPECT_EQ(EscapeHtml("a & \"b\" 'c'"), "a &amp; &quot;b&quot; &#39;c&#39;");
  // The input is plain text, not markup: an ampersand that already begins a reference is escaped
  // again, so the reader sees the five characters as they were typed.
  EXPECT_EQ(EscapeHtml("&amp;"), "&amp;amp;");
  // Bytes above 0x7F pass through unchanged; only the markup characters are replaced.
  EXPECT_EQ(EscapeHtml("plain \xC3\xA9"), "plain \xC3\xA9");
}

TEST(ExplanationPageTest, EveryNameAndTextFromTheFilesIsEscaped) {
  Explanation record = CarsRecord();
  record.OptionNames[1] = "A&B \"x\" 'y'";
  record.Contributions[0].Path = {"<b>"};
  // Repeats the path just given to the first contribution, so that the verdict still names a
  // feature the record has.
  record.Separating = {"<b>"};
  record.Features[0].Name = "<i>";
  record.Features[2].Name = "<b>";  // the first weight change: <i> > <b>
  record.Files[0].Owner = "<i>Anna</i>";
  record.Files[1].File = "<F>.VAL";
  record.Files[2].Warnings = {"<script>alert(1)</script>"};
  const std::string page = FormatExplanationHtml(record);
  // These hold only while the page's own markup uses neither tag; it emphasises with strong, which
  // leaves b and i free as markers for unescaped names.
  EXPECT_FALSE(Has(page, "<b>"));
  EXPECT_FALSE(Has(page, "<i>"));
  EXPECT_FALSE(Has(page, "<F>"));
  // Left without its closing bracket so that a tag with attributes would be found too.
  EXPECT_FALSE(Has(page, "<script"));
  EXPECT_TRUE(Has(page, "A&amp;B &quot;x&quot; &#39;y&#39;"));
  EXPECT_TRUE(Has(page, "<strong>&lt;b&gt;</strong> separates them most"));
  EXPECT_TRUE(Has(page, "&lt;i&gt;Anna&lt;/i&gt;"));
  EXPECT_TRUE(Has(page, "&lt;F&gt;.VAL"));
  EXPECT_TRUE(Has(page, "&lt;script&gt;alert(1)&lt;/script&gt;"));
}

TEST(ExplanationPageTest, NamesShowTheGlyphsOfTheirCodePageBytes) {
  Explanation record = CarsRecord();
  record.OptionNames[1] = "Caf\x82";        // 0x82 is é
  record.Files[0].File = "\x8E.VAL";       // not UTF-8: 0x8E is Ä
  record.Files[1].File = "\xC3\x84.VAL";   // UTF-8 already: stays Ä
  record.Files[2].Warnings = {"bell \x07"};  // a control code shows its glyph
  const std::string page = FormatExplanationHtml(record);
  EXPECT_TRUE(Has(page, "Caf\xC3\xA9"));
  // Two different inputs end in the same cell. The lone byte 0x8E is not valid UTF-8 and is read
  // as code page 437, while C3 84 is valid and kept, hence a count of two.
  EXPECT_EQ(Count(page, "<td class=\"file\">\xC3\x84.VAL</td>"), 2);
  EXPECT_TRUE(Has(page, "bell \xE2\x80\xA2"));
  // The raw control byte must be gone, not merely accompanied by its glyph.
  EXPECT_FALSE(Has(page, "\x07"));
}

// Column headings give the option's place in the ranking, as the text
// numbers its columns, and its name; the words stay whole, and a name with
// a run of more than 16 characters without a blank stands in a span the
// page may cut short, whole in its title.
TEST(ExplanationPageTest, LongOptionNamesAreCutShortWithTheirWholeNameInTheTitle) {
  Explanation record = RankedOptionsRecord(3);
  // The first name is longer than 16 characters but its longest word has 7, so it stays uncut. The
  // third has a run of 17, the shortest that exceeds the limit, followed by one of exactly 16.
  record.OptionNames = {"Aurora Compact Estate", "ABCDEFGHIJKL&<>DEFGHIJKLMNOP", std::string(17, '\x82') + " " +
                                                                                 std::string(16, '\x82')};
  const std::string page = FormatExplanationHtml(record);
  std::string sixteen;
  for (int k = 0; k < 16; ++k) sixteen += "\xC3\xA9";  // é
  // The escaped form is expected both in the title attribute and in the visible text. The markup
  // holds the whole name in both places.
  const std::string letters = "ABCDEFGHIJKL&amp;&lt;&gt;DEFGHIJKLMNOP";
  const std::string accents = "\xC3\xA9" + sixteen + " " + sixteen;
  // The explicit std::string on the first element gives the braced list a single element type;
  // with a bare literal there, the type could not be deduced.
  for (const std::string& heading :
       {std::string("#1</span>Aurora Compact Estate"),
        "#2</span><span class=\"cut\" title=\"" + letters + "\">" + letters + "</span>",
        "#3</span><span class=\"cut\" title=\"" + accents + "\">" + accents + "</span>"}) {
    // In the contributions and the files.
    EXPECT_EQ(Count(page, "<th class=\"num opt\"><span class=\"place\">" + heading + "</th>"), 2) << heading;
  }
  EXPECT_TRUE(Has(page, "<td class=\"name\"><span class=\"cut\" title=\"" + letters + "\">" + letters + "</span></td>"))
      << "in the ranking";
  EXPECT_TRUE(Has(page, "<td class=\"name\">Aurora Compact Estate</td>"));
}

// Every page, whatever the record, is one file: nothing fetched, nothing run,
// and no coordinate of the drawing that is not a number.
TEST(ExplanationPageTest, EveryPageIsSelfContainedAndDrawsOnlyFiniteFigures) {
  // Puts a non-finite number into each kind of figure: a ranking score, a file's score and a
  // contribution.
  Explanation infinite = OutOfRangeRecord();
  infinite.Ranking[2].Score = Figure(-INFINITY);
  infinite.Files[0].Scores[1] = Figure(NAN);
  infinite.Contributions[1].Scores[0] = Figure(INFINITY);
  // Besides ordinary records the list holds the extremes: no options, nine options, figures out of
  // range, and a default-constructed record with nothing filled in.
  const std::vector<Explanation> records = {RankedOptionsRecord(0), RankedOptionsRecord(1),
                                            RankedOptionsRecord(9), OutOfRangeRecord(), CarsRecord(),
                                            infinite, Explanation()};
  for (std::size_t k = 0; k < records.size(); ++k) {
    const std::string page = FormatExplanationHtml(records[k]);
    SCOPED_TRACE("record " + std::to_string(k));
    // A backward search starting at position 0 can only match there, which makes this a test for
    // the page's beginning.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
    EXPECT_TRUE(page.ends_with("</html>\n"));
    EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
    // Covers tags, attributes and CSS, since a style sheet could fetch something through url( or
    // @import without any tag.
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<img", "<iframe"}) {
      EXPECT_FALSE(Has(page, outside)) << outside;
    }
    // Matches only directly after an attribute's opening quote, such as ="nan or ="-inf, so a
    // non-finite figure printed as cell text does not count.
    EXPECT_FALSE(std::regex_search(page, std::regex("=\"-?(nan|inf)"))) << "a coordinate not a number";
    EXPECT_EQ(Count(page, "<svg"), Count(page, "</svg>"));
    EXPECT_EQ(Count(page, "<table"), Count(page, "</table>"));
  }
}

TEST(ExplanationPageTest, NoOptionsOneOptionAndNineOptions) {
  const std::string none = FormatExplanationHtml(RankedOptionsRecord(0));
  // The section closes right after the sentence, so no empty chart follows it.
  EXPECT_TRUE(Has(none, "<p class=\"headline\">There are no options to rank.</p></section>"));
  EXPECT_FALSE(Has(none, "class=\"bar\""));
  EXPECT_FALSE(Has(none, "How sure"));

  const std::string one = FormatExplanationHtml(RankedOptionsRecord(1));
  EXPECT_TRUE(Has(one, "<strong>O1</strong> is the only option, with 90.00 points."));
  EXPECT_EQ(Count(one, "<svg class=\"bar\""), 1);
  EXPECT_FALSE(Has(one, "How sure")) << "no margin without a second option";

  Explanation nineRecord = RankedOptionsRecord(9);
  // Winners are option numbers counted from 1, so this is O2. It differs from the panel's winner,
  // O1, and brings the flag into the file's extra row.
  nineRecord.Files[1].Winner = 2;
  nineRecord.Files[1].Warnings = {"a stray copy?"};
  const std::string nine = FormatExplanationHtml(nineRecord);
  EXPECT_EQ(Count(nine, "<svg class=\"bar\""), 9);
  // Nine score columns leave no room beside them: winner and warnings go under the scores.
  const std::string files = Between(nine, "<section class=\"files\">", "</section>");
  EXPECT_FALSE(Has(files, "<th>Own winner</th>"));
  EXPECT_TRUE(Has(files, "<td class=\"num\">5.00</td></tr><tr><td></td><td class=\"more warn\" colspan=\"10\">"
                         "Own winner: O1</td></tr>"));
  EXPECT_TRUE(Has(files, "colspan=\"10\">Own winner: O2 <span class=\"flag\">differs</span>"
                         "<div>a stray copy?</div></td></tr>"));
  const std::string chart = Between(nine, "<table class=\"chart\"", "</table>");
  // Each search starts at the previous row's position, so the loop proves the order of the ranks
  // as well as their presence.
  std::size_t at = 0;
  for (int k = 1; k <= 9; ++k) {
    const std::string row = "<td class=\"rank\">" + std::to_string(k) + "</td><td class=\"name\">O" +
                            std::to_string(k) + "</td>";
    const std::size_t found = chart.find(row, at);
    // Stops the test here, so that `at` never takes on npos.
    ASSERT_NE(found, std::string::npos) << row;
    at = found;
    // Scores run from 90.00 for k = 1 down to 10.00 for k = 9. No two rows share one, so a score
    // found after its row's start cannot have come from a later option.
    EXPECT_NE(chart.find("<td class=\"num score\">" + std::to_string(100 - 10 * k) + ".00</td>", at),
              std::string::npos);
  }
}

// Bars and dots stay inside the drawing, whose axis reaches below 0 and
// beyond 100 as far as the figures do; parts below 0 end at the zero line.
TEST(ExplanationPageTest, NegativePartsAndScoresBeyondTheRangeStayInTheDrawing) {
  const std::string page = FormatExplanationHtml(OutOfRangeRecord());
  // The number pattern admits a minus sign, so a part that starts left of the drawing is captured
  // and fails the range check below instead of being skipped.
  const std::regex rect("<rect x=\"([-0-9.]+)\" y=\"[-0-9.]+\" width=\"([-0-9.]+)\"");
  const std::regex dot("<circle class=\"dot\" cx=\"([-0-9.]+)\"");
  const std::regex zero("<line class=\"zero\" x1=\"([-0-9.]+)\"");
  const std::string chart = Between(page, "<table class=\"chart\"", "</table>");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(chart, match, zero));
  const double zeroX = std::atof(match[1].str().c_str());
  // The axis reaches below 0, so the zero line has to stand to the right of the left edge.
  EXPECT_GT(zeroX, 0);
  int rects = 0, endingAtZero = 0;
  for (auto it = std::sregex_iterator(chart.begin(), chart.end(), rect); it != std::sregex_iterator(); ++it) {
    const double x = std::atof((*it)[1].str().c_str()), width = std::atof((*it)[2].str().c_str());
    EXPECT_GE(x, 0);
    // The drawing is 440 wide; the extra hundredth allows for rounding in the two printed numbers
    // being added.
    EXPECT_LE(x + width, 440.01);
    EXPECT_GT(width, 0);
    // A part below 0 is drawn leftwards from the zero line, so its right edge lies on it; a part
    // above 0 has its left edge there or further right. The tolerance absorbs the rounding of the
    // printed coordinates.
    if (std::abs(x + width - zeroX) < 0.02) ++endingAtZero;
    ++rects;
  }
  EXPECT_EQ(rects, 6) << "two parts for each of three options";
  EXPECT_EQ(endingAtZero, 2) << "Over's loss and Under's gain, stacked from 0 leftwards";
  int dots = 0;
  for (auto it = std::sregex_iterator(chart.begin(), chart.end(), dot); it != std::sregex_iterator(); ++it) {
    const double x = std::atof((*it)[1].str().c_str());
    EXPECT_GE(x, 0);
    EXPECT_LE(x, 440);
    ++dots;
  }
  EXPECT_EQ(dots, 6);
  EXPECT_TRUE(Has(page, "<td class=\"num score\">-40.00</td>"));
  EXPECT_TRUE(Has(page, ">132.00<"));
}

// With more than ten top-level features, nine keep a colour and the rest merge: 12 - 9 = 3. The
// merged ones are the smallest, not the last in order, which is why F5 in the middle is given the
// least share.
TEST(ExplanationPageTest, MoreTopLevelFeaturesThanColoursShareOneGreyPart) {
  Explanation record = RankedOptionsRecord(2);
  record.Contributions.clear();
  for (int k = 1; k <= 12; ++k) {
    const double share = k == 5 ? 0.5 : k;  // F5 is the smallest, then F1 and F2
    record.Contributions.push_back({{"F" + std::to_string(k)}, 1, 8, Reals({share, share / 2})});
  }
  const std::string legend = Between(FormatExplanationHtml(record), "<ul class=\"legend\">", "</ul>");
  for (const char* kept : {"F3", "F4", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}) {
    EXPECT_TRUE(Has(legend, std::string("</svg>") + kept + "</li>")) << kept;
  }
  // The trailing bracket keeps F1 from matching F10, F11 and F12, which must stay in the legend.
  for (const char* merged : {"F1<", "F2<", "F5<"}) EXPECT_FALSE(Has(legend, merged)) << merged;
  EXPECT_TRUE(Has(legend, "</svg>3 other features</li>"));
  EXPECT_EQ(Count(legend, "<li>"), 9 + 1 + 1) << "nine colours, the grey part, the dots";

  record.Contributions.resize(10);  // ten fit the colours
  const std::string ten = Between(FormatExplanationHtml(record), "<ul class=\"legend\">", "</ul>");
  EXPECT_EQ(Count(ten, "<li>"), 10 + 1);
  EXPECT_FALSE(Has(ten, "other features"));
  for (int k = 1; k <= 10; ++k) EXPECT_TRUE(Has(ten, "</svg>F" + std::to_string(k) + "</li>")) << k;
}

TEST(ExplanationPageTest, TheVerdictSaysWhoWonByHowMuchAndWhatDecides) {
  const std::string page = FormatExplanationHtml(CarsRecord());
  // The leading feature gives more than the whole margin, so the others must give some back: 6.36
  // - 1.09 = 5.27.
  EXPECT_TRUE(Has(page,
                  "<p class=\"leader\"><strong>Brisa Estate</strong> wins with 81.60 points, 5.27 points "
                  "ahead of <strong>Corvan Hybrid</strong>. <strong>Practicality</strong> gives Brisa Estate "
                  "6.36 points more than Corvan Hybrid; the other features give back 1.09, leaving "
                  "5.27.</p>"));
  EXPECT_TRUE(Has(page, "<li>Leaving out any one values file keeps the same winner.</li>"));
  // The weight changes stand in one table, both kinds side by side.
  EXPECT_TRUE(Has(page, "Costs <span class=\"sep\">\xE2\x80\xBA</span> Running costs</td><td class=\"num\">50</td>"
                        "<td>at 96 (+46): Corvan Hybrid wins</td><td><span class=\"none\">none</span></td>"));

  struct Case {
    double Second;
    double Margin;
    const char* Expected;
  };
  // A margin of 0 is worded as a tie. One of 0.001 would print as 0.00, so it gets its own
  // wording. 12.125 is exact in binary and thus a true half: it has to round up to 12.13, not to
  // the even 12.12.
  const Case cases[] = {
      {81.6, 0, "<strong>Brisa Estate</strong> and <strong>Corvan Hybrid</strong> are tied at 81.60 points; "
                "<strong>Brisa Estate</strong> is ranked first."},
      {81.599, 0.001, "wins with 81.60 points, less than 0.01 points ahead of"},
      {81.6 - 12.125, 12.125, "wins with 81.60 points, 12.13 points ahead of"},
  };
  for (const Case& c : cases) {
    Explanation record = CarsRecord();
    // Score and margin are separate fields of the record, so both are changed together to keep
    // them in agreement.
    record.Ranking[1].Score = Figure(c.Second);
    record.Margin = Figure(c.Margin);
    EXPECT_TRUE(Has(FormatExplanationHtml(record), c.Expected)) << c.Expected;
  }

  // What separates the first two: a part of the margin, or a lead of the
  // second option's.
  Explanation record = CarsRecord();
  // Here the lead is smaller than the margin, 11.96 - 9.63 = 2.33, so the others add the missing
  // 2.94 to reach 5.27.
  record.Separating = {"Costs", "Purchase price"};  // 11.96 against 9.63
  EXPECT_TRUE(Has(FormatExplanationHtml(record),
                  "Purchase price</strong> gives Brisa Estate 2.33 points more than Corvan Hybrid; the other "
                  "features add 2.94, making 5.27.</p>"));
  // 24.29 - 27.54 is negative: this feature favours the second option, so the sentence cannot
  // present it as a part of the winner's margin and names whom it favours.
  record.Separating = {"Costs"};  // 24.29 against 27.54
  EXPECT_TRUE(Has(FormatExplanationHtml(record),
                  "<strong>Costs</strong> separates them most, by 3.25 points in favour of "
                  "<strong>Corvan Hybrid</strong>."));
}

// The page lists the features the text lists, so that the page of a deep
// tree, with a long path for every feature, stays small.
TEST(ExplanationPageTest, WeightChangesStopAtTheTextsFifteen) {
  // Fifteen is the limit itself and must bring no closing note; twenty leaves 20 - 15 = 5 features
  // to mention.
  for (const std::size_t changes : {std::size_t{15}, std::size_t{20}}) {
    Explanation record = CarsRecord();
    record.WeightChanges.clear();
    for (std::size_t k = 0; k < changes; ++k) {
      record.Features.push_back({"Extra " + std::to_string(k), -1, 1});
      // A change refers to its feature by index, so the feature has to be added first. The cast is
      // needed because braces do not allow a narrowing conversion.
      record.WeightChanges.push_back({static_cast<std::int32_t>(record.Features.size() - 1), 10, 90, 3});
    }
    const std::string table =
        Between(FormatExplanationHtml(record), "<h3>Weight changes that change the winner</h3>", "</div>");
    EXPECT_EQ(Count(table, "<tr><td>"), 15) << changes;
    EXPECT_EQ(Has(table, "And 5 more features, none of them nearer (--format json lists every change).</p>"),
              changes == 20);
  }
}

// A score such as 76.525 is held as 76.5249...; the ranking shows what the
// report shows for it, rounded from the exact fraction where that is known.
TEST(ExplanationPageTest, RankingScoresAreTheReportsTexts) {
  Explanation record = CarsRecord();
  // Both options get the same double, but only this one carries its fraction. 76525/1000 is
  // exactly halfway and rounds away from zero to 76.53.
  record.Ranking[0].Score = Figure(76.525, {true, 76525, 1000});
  record.Ranking[1].Score = Figure(76.525);
  const std::string page = FormatExplanationHtml(record);
  EXPECT_TRUE(Has(page, "<td class=\"name\">Brisa Estate</td><td class=\"plot\">"));
  EXPECT_TRUE(Has(page, "</svg></td><td class=\"num score\">76.53</td></tr><tr><td class=\"rank\">2</td>"));
  EXPECT_TRUE(Has(page, "wins with 76.53 points"));
  EXPECT_TRUE(Has(page, "<tfoot><tr><th>Score</th><td></td><th class=\"num\">76.53</th>"));
  // Without a fraction the expected text is taken from the function that formats scores, so the
  // two cannot drift apart; its leading padding is removed for the cell.
  EXPECT_TRUE(Has(page, "</svg></td><td class=\"num score\">" + TrimLeft(ScoreText(76.525)) +
                            "</td></tr><tr><td class=\"rank\">3</td>"));
}

TEST(ExplanationPageTest, FilesTableShowsZerosWarningsAndDissent) {
  Explanation record = OutOfRangeRecord();
  // The file's winner, the list of dissenting files and the result of leaving a file out are
  // stored separately, so the test sets each of them by hand.
  record.Files[1].Winner = 2;
  record.Dissenting = {"B.VAL"};
  record.LeftOut[0].Winner = 2;
  const std::string page = FormatExplanationHtml(record);
  const std::string files = Between(page, "<section class=\"files\">", "</section>");
  EXPECT_TRUE(Has(files, "<td class=\"num\">-45.00<span class=\"zeros\">2 at 0</span></td>"));
  EXPECT_TRUE(Has(files, "<div>A.VAL: values above 100</div>"));
  EXPECT_EQ(Count(files, "<tr class=\"dissent\">"), 1);
  EXPECT_TRUE(Has(files, "<tr class=\"dissent\"><td class=\"file\">B.VAL"));
  EXPECT_TRUE(Has(files, "Own winner differs from the panel's: B.VAL."));

  const std::string robust = Between(page, "<section class=\"robust\">", "</section>");
  EXPECT_TRUE(Has(robust, "<td class=\"num\">66.00 points</td>"));
  EXPECT_TRUE(Has(robust, "<li>Without A.VAL, Middle would win.</li>"));
  EXPECT_TRUE(Has(robust, "<td class=\"file\">A.VAL</td><td>Middle <span class=\"flag\">changes</span>"));
  // The bracketed shift is again new less old: 10 - 80 = -70.
  EXPECT_TRUE(Has(robust, "<td>Gain</td><td class=\"num\">80</td><td>at 10 (-70): Middle wins</td>"));
  EXPECT_TRUE(Has(robust, "No single value, set anywhere from 0 to 100, changes the winner."));
}

// The caption says what a bar with parts below 0 shows: it reaches past
// the score.
TEST(ExplanationPageTest, TheBarCaptionExplainsPartsBelowZero) {
  // The two captions exclude each other. With parts of 60 and -10 a bar reaches 60 while the score
  // is 50, so saying that the bar is the score would be untrue.
  const std::string plain = Between(FormatExplanationHtml(CarsRecord()), "<section class=\"ranking\">", "</section>");
  EXPECT_TRUE(Has(plain, "Each bar is the option's averaged score, split by the top-level features' contributions."));
  EXPECT_FALSE(Has(plain, "below 0"));
  const std::string negative =
      Between(FormatExplanationHtml(OutOfRangeRecord()), "<section class=\"ranking\">", "</section>");
  EXPECT_TRUE(Has(negative, "Parts below 0 are drawn lighter, left of 0; where a bar has them, it reaches past the "
                            "score to the sum of the parts above 0, and the score is that sum less the lighter parts."));
  EXPECT_FALSE(Has(negative, "Each bar is the option's averaged score"));
}

// Under the contributions a note says the figures are rounded where shown
// parts do not add up: here a child's, or a row's first-minus-second.
TEST(ExplanationPageTest, ANoteSaysTheFiguresAreRoundedWhereTheyDoNotAddUp) {
  const auto contributions = [](const Explanation& record) {
    return Between(FormatExplanationHtml(record), "<section class=\"contrib\">", "</section>");
  };
  EXPECT_FALSE(Has(contributions(CarsRecord()), "rounded")) << "every shown sum holds";
  Explanation children = CarsRecord();
  // The exact sum is 22.652 and shows as 22.65, while the shown children add up to 22.66.
  children.Contributions[4].Scores[1] = Figure(22.652);  // 13.046 + 9.606 shown as 13.05 + 9.61 under 22.65
  children.Contributions[5].Scores[1] = Figure(13.046);
  children.Contributions[6].Scores[1] = Figure(9.606);
  Explanation lead = CarsRecord();
  // Scores are indexed by option number less one, not by rank; indexes 1 and 2 belong to the first
  // two options of this ranking. The exact lead 11.084 - 9.286 = 1.798 shows as 1.80, but the
  // shown figures differ by 1.79.
  lead.Contributions[7].Scores[1] = Figure(11.084);  // 11.08 less 9.29 shown as a lead of 1.80
  lead.Contributions[7].Scores[2] = Figure(9.286);
  for (const Explanation& record : {children, lead}) {
    EXPECT_TRUE(Has(contributions(record), "separates the first two options most. The figures are rounded to two "
                                           "decimals and the totals are exact, so rounded parts may not add up to their "
                                           "total.</p>"));
  }
}

// Every two-decimal figure of the page is the exact fraction rounded half
// away from zero: the ranking's scores, the dots and bar parts' tooltips,
// the contributions at every depth with their first-minus-second column and
// the score row, the spread and the margin, on panels 8 levels deep with
// many figures exactly halfway.
class ExplanationPageFiguresTest : public CalcTest {};

// Each round explains one random panel and checks a figure twice: the record's value against the
// exact fraction, then the resulting text in the page. Searching for whole rows also ties each
// figure to its option and column.
TEST_F(ExplanationPageFiguresTest, EveryFigureIsTheExactFractionRounded) {
  using namespace exact_reference;
  // A fixed seed gives the same panels on every run, so a failure can be repeated; the round's
  // description is part of the messages.
  std::mt19937 random(1351);
  FigureCounts counts;
  for (int round = 0; round < 60; ++round) {
    ScratchDirectory directory;
    ResetSharedState();
    ResetTestRun();
    const ExplainedPanel panel = ExplainRandomPanel(random, round);
    // These refer into the panel, which lives until the end of the round.
    const Explanation& e = panel.Of;
    const Reference& ref = panel.Exact;
    const std::string& where = panel.Where;
    const std::string page = FormatExplanationHtml(e);
    ASSERT_EQ(e.Ranking.size(), panel.Order.size()) << where;
    // The order holds option numbers from 1, best first, so arrays kept by option are read at the
    // number less one. At least two options are needed here.
    const int first = panel.Order[0], second = panel.Order[1];

    std::string scoreRow = "<tfoot><tr><th>Score</th><td></td>";
    for (std::size_t k = 0; k < panel.Order.size(); ++k) {
      ASSERT_EQ(e.Ranking[k].Option, panel.Order[k]) << where;
      // The text that comes back from the comparison is the one searched for in the page, so
      // record and page are held to the same figure.
      const std::string score = counts.Expect(e.Ranking[k].Score, ref.Averages[panel.Order[k] - 1], where + " ranking");
      EXPECT_TRUE(Has(page, "<td class=\"num score\">" + score + "</td>")) << where;
      scoreRow += "<th class=\"num\">" + score + "</th>";
    }
    // The margin is rounded once, from the exact difference; subtracting two rounded scores could
    // be off by a hundredth.
    const Fraction margin = ref.Averages[first - 1] + Negated(ref.Averages[second - 1]);
    const std::string marginText = counts.Expect(e.Margin, margin, where + " margin");
    EXPECT_TRUE(Has(page, scoreRow + "<th class=\"num\">" + marginText + "</th>")) << where;
    EXPECT_TRUE(Has(page, "<td class=\"num\">" + marginText + " points</td>")) << where;

    for (std::size_t f = 0; f < e.Files.size(); ++f) {
      for (int i = 0; i < panel.Options(); ++i) {
        const std::string score = counts.Expect(e.Files[f].Scores[i], ref.FileScores[f][i], where + " file score");
        EXPECT_TRUE(Has(page, e.Files[f].File + ": " + score + "</title>")) << where;
        // The cell is left open because a count of zeros may follow the score before the closing
        // tag.
        std::string cell = "<td class=\"num\">" + score;
        if (e.Files[f].Zeros[static_cast<std::size_t>(i)] > 0) cell += "<span class=\"zeros\">";
        EXPECT_TRUE(Has(page, cell)) << where;
      }
    }

    for (const Contribution& c : e.Contributions) {
      const std::string& feature = c.Path.back();
      // Looked up by the last part of the path alone, so feature names have to be unique within a
      // panel; at() throws on a name the reference lacks.
      const std::vector<Fraction>& exact = ref.Contribution.at(feature);
      std::vector<std::string> byOption;
      for (int i = 0; i < panel.Options(); ++i) {
        byOption.push_back(counts.Expect(c.Scores[i], exact[i], where + " contribution"));
      }
      std::string row = feature + "</td><td class=\"num\">" + std::to_string(c.Weight) + "</td>";
      // The texts were gathered by option number; the page's columns follow the ranking.
      for (int option : panel.Order) row += "<td class=\"num\">" + byOption[static_cast<std::size_t>(option - 1)] + "</td>";
      row += "<td class=\"num lead\">" + Rounded(exact[first - 1] + Negated(exact[second - 1])) + "</td>";
      EXPECT_TRUE(Has(page, row)) << where << " " << row;
      // With ten features or fewer in the whole panel, no top-level one can have been merged into
      // the grey part, so each keeps tooltips under its own name.
      if (c.Depth == 1 && panel.Made.Weights.Features.size() <= 10) {
        for (int i = 0; i < panel.Options(); ++i) {
          // A share of zero gets no part in the bar, and so no tooltip.
          if (c.Scores[i].Real != 0) {
            EXPECT_TRUE(Has(page, feature + ": " + byOption[static_cast<std::size_t>(i)] + "</title>")) << where;
          }
        }
      }
    }

    for (const OptionSpread& s : e.Spread) {
      const ExactSpread exact = SpreadOf(ref, s.Option);
      std::string row = "<tr><td>" + panel.Name(s.Option) + "</td>";
      for (const std::string& cell : {counts.Expect(s.Min, exact.Low, where + " lowest"),
                                      counts.Expect(s.Max, exact.High, where + " highest"),
                                      counts.Expect(s.Mean, exact.Mean, where + " mean")}) {
        row += "<td class=\"num\">" + cell + "</td>";
      }
      const std::string root = RootRounded(exact.Variance);
      // When there is no text for the root, the row is checked only as far as the mean.
      if (!root.empty()) {
        EXPECT_EQ(FigureText(s.StandardDeviation), root) << where << " sd";
        row += "<td class=\"num\">" + root + "</td></tr>";
      }
      EXPECT_TRUE(Has(page, row)) << where << " " << row;
    }
  }
  // Guards the test itself: if the random panels became too simple, the comparisons above could
  // pass without having met enough figures or enough halfway cases.
  EXPECT_GT(counts.Figures, 2000);
  EXPECT_GT(counts.Halfway, 50);
  EXPECT_GT(counts.RealsDiffer, 0);
}

}  // namespace
