/*
 * Builds ChairPage records by hand, renders them and looks for exact pieces of HTML in the result,
 * after a check of the markup as a whole. Between them the tests cover progress figures, the frame
 * that depends on ExplanationReady, and escaping. Since the pieces are matched byte for byte, a
 * change to attribute order or wording in the page must be made here too.
 */
#include "web/page_chair.h"

#include <gtest/gtest.h>

#include "testing/html_check.h"

namespace {

// Every row has 40 cells, so 34 entered must show 6 zeros and 40 must show none. Opened, LastSave
// and Problem stay empty unless a test sets them.
EvaluatorRow Row(const Text& name, std::int64_t entered, bool finished) {
  EvaluatorRow row;
  row.Name = name;
  row.FileName = name + ".VAL";
  row.Entered = entered;
  row.Cells = 40;
  row.Finished = finished;
  return row;
}

TEST(ChairPageTest, OneRowPerEvaluatorWithItsProgress) {
  ChairPage page;
  page.Rows = {Row("ANN", 34, false), Row("BOB", 40, true)};
  page.Rows[1].Opened = "2027-01-04 17:10";
  page.Rows[1].LastSave = "2027-01-04 17:40";
  const std::string html = ChairPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  // One unbroken piece from row start to row end, so it also fixes the order of the columns and
  // the texts for a row never opened or saved.
  EXPECT_NE(html.find("<tr><th scope=\"row\">ANN</th><td data-label=\"File\">ANN.VAL</td>"
                      "<td data-label=\"Opened\">not yet</td><td data-label=\"Values entered\">34 of 40</td>"
                      "<td data-label=\"Zeros left\">6</td><td data-label=\"Finished\">no</td>"
                      "<td data-label=\"Last save\">\xE2\x80\x94</td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<td data-label=\"Opened\">2027-01-04 17:10</td>"), std::string::npos);
  EXPECT_NE(html.find("<td data-label=\"Zeros left\">0</td><td data-label=\"Finished\">yes</td>"
                      "<td data-label=\"Last save\">2027-01-04 17:40</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<script src=\"/static/chair.js\" defer></script>"), std::string::npos);
}

TEST(ChairPageTest, TheExplanationAppearsOnceAFileIsIn) {
  ChairPage page;
  page.Rows = {Row("ANN", 0, false)};
  // The same page is rendered before and after the flag is set, so the flag alone accounts for the
  // frame.
  EXPECT_EQ(ChairPageHtml(page).find("<iframe"), std::string::npos);
  page.ExplanationReady = true;
  const std::string html = ChairPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  EXPECT_NE(html.find("<iframe id=\"explanation\" src=\"/chair/explanation\" title=\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"/chair/explanation\">"), std::string::npos);
}

TEST(ChairPageTest, NamesAreEscapedAndAnEmptyPanelSaysHowToInvite) {
  ChairPage page;
  EXPECT_NE(ChairPageHtml(page).find("vornweb invite NAME"), std::string::npos);
  // The byte 0x82 is é in code page 437 and must come out as the UTF-8 bytes C3 A9; the other
  // characters are those HTML needs escaped.
  EvaluatorRow row = Row("<b>\x82\"x'&", 1, false);
  row.Revoked = true;
  row.Problem = "<u>damaged";
  row.Opened = "<i>";
  row.LastSave = "\"";
  page.Rows = {row};
  const std::string html = ChairPageHtml(page);
  EXPECT_EQ(HtmlFault(html), "");
  EXPECT_NE(html.find("<tr class=\"revoked\"><th scope=\"row\">&lt;b&gt;\xC3\xA9&quot;x&#39;&amp; <span"),
            std::string::npos);
  EXPECT_NE(html.find("<td data-label=\"Opened\">&lt;i&gt;</td>"), std::string::npos);
  // A file that cannot be read says why, and counts nothing.
  EXPECT_NE(html.find("<span class=\"problem\">The file cannot be read: &lt;u&gt;damaged</span>"), std::string::npos);
  // Entered is 1 in this row, yet the dash must win because Problem is set.
  EXPECT_NE(html.find("<td data-label=\"Values entered\">\xE2\x80\x94</td>"), std::string::npos);
  EXPECT_NE(html.find("<td data-label=\"Last save\">&quot;</td>"), std::string::npos);
}

}  // namespace
