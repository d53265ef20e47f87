/*
 * Renders hand-filled EvaluatorPage records with EvaluatorPageHtml and searches the returned
 * string for exact pieces of markup, so a changed attribute order or spacing in the renderer fails
 * here too. Five of the tests start from ExamplePage, some of them changing fields of their own
 * copy; the other three build a record for a long, a deep or an optionless outline. Where only
 * presence or absence matters the tests call find directly, and where order matters they compare
 * the positions that Find returns. HtmlFault adds a check of the whole document to several of
 * them. The tests share no state and can run in any order.
 */
#include "web/page_evaluator.h"

#include <gtest/gtest.h>

#include "testing/html_check.h"

namespace {

// Cost (Price, Upkeep) and Quality, options A and B, as the editor's
// worked example has them.
EvaluatorPage ExamplePage() {
  EvaluatorPage page;
  page.OwnerName = "Ann";
  page.FileName = "ANN.VAL";
  page.OptionNames = {"A", "B"};
  page.Features = {{1, false, "Cost", "What it costs", {}},
                   {2, true, "Price", "", {"12,000", "9,500"}},
                   {2, true, "Upkeep", "", {}},
                   {1, true, "Quality", "", {}}};
  // Two values a leaf in pre-order, and none for the heading Cost: cells 0 and 1 are Price, 2 and
  // 3 Upkeep, 4 and 5 Quality. The zeros are therefore cells 3 and 5, both under option B, and the
  // tests below count on that.
  page.Values = {80, 60, 40, 0, 70, 0};
  page.Version = "v1";
  page.OutlineVersion = "o7";
  page.CsrfToken = "0123456789abcdef0123456789abcdef";
  return page;
}

// A miss fails the test but does not stop it: npos comes back, and as the largest size_t it can
// still pass a later "less than", so the failure to read first is the one that names the text.
std::size_t Find(const std::string& html, const std::string& what) {
  const std::size_t at = html.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  return at;
}

TEST(EvaluatorPageTest, ShowsTheOutlineWithOneLabelledFieldPerLeafAndOption) {
  const std::string html = EvaluatorPageHtml(ExamplePage());
  EXPECT_EQ(HtmlFault(html), "");
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<p class=\"name\">Cost</p><p class=\"notes\">What it costs</p>"), std::string::npos);
  EXPECT_NE(html.find("<legend>Upkeep</legend>"), std::string::npos);
  // The field order is the Tab order: across the options, then down.
  std::size_t last = 0;
  // Each label must come after the field before it and ahead of its own field, which fixes the
  // order of all six cells.
  for (int cell = 0; cell < 6; ++cell) {
    const std::string id = "c" + std::to_string(cell);
    const std::size_t label = Find(html, "<label for=\"" + id + "\">");
    const std::size_t field = Find(html, "<input id=\"" + id + "\" name=\"" + id + "\"");
    EXPECT_LT(last, label);
    EXPECT_LT(label, field);
    last = field;
  }
  // Three leaves by two options end at c5.
  EXPECT_EQ(html.find("id=\"c6\""), std::string::npos);
  // Cell 1 is leaf 1 / 2 = 0, Price, with option 1 % 2 = 1, B: hence the value 60 and the text
  // 9,500. The text's id carries the cell's number.
  EXPECT_NE(html.find("name=\"c1\" type=\"number\" min=\"0\" max=\"100\" inputmode=\"numeric\" "
                      "value=\"60\" aria-describedby=\"t1\"><p class=\"text\" id=\"t1\">9,500</p>"),
            std::string::npos);
  // A leaf without option texts points at none.
  EXPECT_EQ(html.find("aria-describedby=\"t2\""), std::string::npos);
}

TEST(EvaluatorPageTest, CountsTheEnteredValuesAndLinksEveryZeroToItsField) {
  const std::string html = EvaluatorPageHtml(ExamplePage());
  EXPECT_NE(html.find("<p id=\"progress\">4 of 6 values entered</p>"), std::string::npos);
  EXPECT_NE(html.find("2 values are still at 0."), std::string::npos);
  // The 100 is spelled out, here and in the next test's closing sentence, so a new ZeroLinksShown
  // means changing these texts as well.
  const std::size_t list = Find(html, "<ul id=\"zeros\" data-shown=\"100\">");
  // The three bytes are the UTF-8 form of the sign that joins a heading to its leaf. Quality
  // stands at the top level, so its link has no such prefix.
  const std::size_t upkeep = Find(html, "<li><a href=\"#c3\">Cost \xE2\x80\xBA Upkeep: B</a></li>");
  const std::size_t quality = Find(html, "<li><a href=\"#c5\">Quality: B</a></li>");
  const std::size_t finish = Find(html, "<button type=\"submit\" name=\"finish\" value=\"1\">I have finished</button>");
  EXPECT_LT(list, upkeep);
  EXPECT_LT(upkeep, quality);
  EXPECT_LT(quality, finish);

  EvaluatorPage full = ExamplePage();
  // 1 is the smallest value that counts as entered.
  full.Values = {1, 1, 1, 1, 1, 1};
  const std::string done = EvaluatorPageHtml(full);
  EXPECT_NE(done.find("6 of 6 values entered"), std::string::npos);
  EXPECT_NE(done.find("No value is still at 0."), std::string::npos);
  // Holds only while nothing else on the page is a list item; the count of links in the next test
  // rests on the same.
  EXPECT_EQ(done.find("<li>"), std::string::npos);
}

// A new file of a large outline is all zeros: the list links to the first
// ones and counts the rest.
TEST(EvaluatorPageTest, TheListOfZerosLinksToTheFirstHundred) {
  EvaluatorPage page;
  page.OptionNames = {"A"};
  for (int leaf = 0; leaf < 150; ++leaf) page.Features.push_back({1, true, "L" + std::to_string(leaf), "", {}});
  page.Values.assign(150, 0);
  // One option makes the cell number equal to the leaf number. With cell 3 filled, 149 zeros
  // remain: the links take cells 0 to 2 and 4 to 100, which is 100 of them, and cells 101 to 149
  // are the 49 left over.
  page.Values[3] = 9;
  const std::string html = EvaluatorPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  std::size_t links = 0;
  for (std::size_t at = html.find("<li>"); at != std::string::npos; at = html.find("<li>", at + 1)) ++links;
  EXPECT_EQ(links, ZeroLinksShown);
  // The closing tag right behind the link shows that c100 is the last one listed.
  EXPECT_NE(html.find("<li><a href=\"#c100\">L100: A</a></li>\n</ul>"), std::string::npos);
  EXPECT_EQ(html.find("href=\"#c3\""), std::string::npos);
  EXPECT_NE(html.find("149 values are still at 0."), std::string::npos);
  EXPECT_NE(html.find("<p id=\"zeros-more\">The list shows the first 100; 49 more are at 0.</p>"), std::string::npos);
}

TEST(EvaluatorPageTest, TheFormPostsTheGuardAndTheVersionWithoutTheScript) {
  const std::string html = EvaluatorPageHtml(ExamplePage());
  // The paths are literals, not SavePath and VersionPath, so changing those constants means
  // changing this text too.
  EXPECT_NE(html.find("<form id=\"values\" method=\"post\" action=\"/save\" data-options=\"2\" "
                      "data-outline=\"o7\" data-ask=\"/version\">"),
            std::string::npos);
  EXPECT_NE(html.find("<input type=\"hidden\" name=\"csrf\" value=\"0123456789abcdef0123456789abcdef\">"),
            std::string::npos);
  EXPECT_NE(html.find("<input type=\"hidden\" name=\"version\" value=\"v1\">"), std::string::npos);
  EXPECT_NE(html.find("<script src=\"/static/form.js\" defer></script>"), std::string::npos);
  EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"/static/form.css\">"), std::string::npos);
  // The Save button in the bar belongs to the form it stands outside.
  EXPECT_NE(html.find("<button type=\"submit\" form=\"values\" name=\"save\" value=\"1\">Save</button>"),
            std::string::npos);
}

TEST(EvaluatorPageTest, SaysWhatTheLastRequestDid) {
  struct Case {
    PageNotice Notice;
    const char* Says;
    const char* State;
  };
  // Only Stale expects "not saved", although every case has a LastSave: its fields hold typed
  // values that the file does not have yet.
  const Case cases[] = {
      {PageNotice::None, "", "data-state=\"saved\">saved 17:52</p>"},
      {PageNotice::Saved, "Your values are saved.", "data-state=\"saved\">saved 17:52</p>"},
      {PageNotice::Stale, "what you typed put back", "data-state=\"unsaved\">not saved</p>"},
      {PageNotice::OutlineChanged, "The outline has changed", "data-state=\"saved\">"},
      {PageNotice::Finished, "you have said you have finished", "data-state=\"saved\">"},
  };
  for (const Case& c : cases) {
    EvaluatorPage page = ExamplePage();
    page.LastSave = "17:52";
    // Finished stays false in all cases, so the sentence about having finished must come from the
    // notice alone.
    page.Notice = c.Notice;
    const std::string html = EvaluatorPageHtml(page);
    EXPECT_NE(html.find(c.Says), std::string::npos) << c.Says;
    EXPECT_NE(html.find(c.State), std::string::npos) << c.State;
    // Compares two truths, so a notice shown for None fails just as a missing one does for the
    // others.
    EXPECT_EQ(html.find("id=\"notice\"") != std::string::npos, c.Notice != PageNotice::None);
  }
}

// Every text of the files and of the server reaches the page escaped, in
// text and in attributes, and the bytes of code page 437 as their glyphs.
TEST(EvaluatorPageTest, EscapesEveryTextItShows) {
  // Holds a quote and a bracket that would end an attribute, two tags, apostrophes, and an
  // ampersand that already looks like an entity; that one must be escaped again, to "&amp;amp".
  const Text hostile = "\"><script>alert('x')</script>&amp<img src=x onerror=y>";
  const std::string escaped =
      "&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;amp&lt;img src=x onerror=y&gt;";
  EvaluatorPage page = ExamplePage();
  page.OwnerName = hostile;
  page.FileName = hostile;
  // The length is given because the last byte is zero, where reading it as a C string would stop.
  page.OptionNames = {hostile, Text("\x82t\x82\x1B\x00", 5)};
  for (PageFeature& feature : page.Features) {
    feature.Name = hostile;
    feature.Notes = hostile;
    if (feature.Leaf) feature.OptionTexts = {hostile, hostile};
  }
  page.Version = hostile;
  page.OutlineVersion = hostile;
  page.CsrfToken = hostile;
  page.LastSave = hostile;
  const std::string html = EvaluatorPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  // The page's own script tag has attributes, so the bare tag could come only from the hostile
  // text.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("<legend>" + escaped + "</legend>"), std::string::npos);
  EXPECT_NE(html.find("data-path=\"" + escaped + " \xE2\x80\xBA " + escaped + "\""), std::string::npos);
  EXPECT_NE(html.find("name=\"version\" value=\"" + escaped + "\""), std::string::npos);
  EXPECT_NE(html.find("data-outline=\"" + escaped + "\""), std::string::npos);
  // 0x82 is é, 0x1B the arrow ←, and 0x00 shows as a blank.
  EXPECT_NE(html.find(">\xC3\xA9t\xC3\xA9\xE2\x86\x90 </label>"), std::string::npos);
}

TEST(EvaluatorPageTest, DeepOutlinesStayNarrow) {
  EvaluatorPage page;
  page.OptionNames = {"A"};
  // Each feature lies one level below the last and only the twentieth is a leaf, so there is a
  // single cell.
  for (int level = 1; level <= 20; ++level) page.Features.push_back({level, level == 20, "N" + std::to_string(level), "", {}});
  page.Values = {0};
  const std::string html = EvaluatorPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  // Level 20 gets the class l12: the class number stops there however deep the leaf lies.
  EXPECT_NE(html.find("<fieldset class=\"leaf l12\""), std::string::npos);
  EXPECT_EQ(html.find("l13"), std::string::npos);
  // The list of zeros names the leaf's nearest ancestors only.
  EXPECT_NE(html.find(">\xE2\x80\xA6 \xE2\x80\xBA N18 \xE2\x80\xBA N19 \xE2\x80\xBA N20: A</a>"), std::string::npos);
}

TEST(EvaluatorPageTest, AnOutlineWithoutOptionsSaysSo) {
  EvaluatorPage page;
  page.Features = {{1, true, "Price", "", {}}};
  const std::string html = EvaluatorPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  EXPECT_NE(html.find("names no options"), std::string::npos);
  EXPECT_NE(html.find("0 of 0 values entered"), std::string::npos);
  // Matches value fields only, since the hidden inputs start with their type.
  EXPECT_EQ(html.find("<input id="), std::string::npos);
}

}  // namespace
