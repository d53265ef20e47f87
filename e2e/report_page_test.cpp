// The report page in a real browser: headless Chromium lays it out, draws it
// to a PNG and hands back the document it built, in which the ranking's
// numbers and the names, escaped, must stand as text.
#include <string>

#include <gtest/gtest.h>

#include "calc/explain_html.h"
#include "calc/explanation_records_test.h"
#include "e2e/headless_browser.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

constexpr int BrowserSeconds = 90;

class ReportPageTest : public testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    ASSERT_FALSE(chromium_.empty()) << "no chromium on PATH and no VORN_CHROMIUM: install the Debian "
                                       "package chromium (make test does so as root)";
  }

  // The document as the browser built it from the page.
  std::string RenderedDom(const std::string& page) {
    const BrowserRun run = RunHeadless(chromium_, directory_.Path(), page, {"--dump-dom"}, BrowserSeconds);
    EXPECT_FALSE(run.TimedOut);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return run.Out;
  }

  ScratchDirectory directory_;
  std::string chromium_;
};

TEST_F(ReportPageTest, ChromiumDrawsThePageAndItsDocumentHoldsTheRanking) {
  WriteFileBytes("page.html", FormatExplanationHtml(CarsRecord()));
  const BrowserRun shot = RunHeadless(chromium_, directory_.Path(), "page.html",
                                      {"--hide-scrollbars", "--screenshot=page.png", "--window-size=800,1100"},
                                      BrowserSeconds);
  ASSERT_FALSE(shot.TimedOut);
  ASSERT_EQ(shot.Status, 0) << shot.Err;
  int width = 0, height = 0;
  ASSERT_TRUE(PngSize("page.png", width, height)) << shot.Err;
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 1100);
  EXPECT_GT(ReadFileBytes("page.png").size(), 30000u) << "an empty page compresses to a few kB";

  const std::string dom = RenderedDom("page.html");
  for (const char* row : {"<td class=\"rank\">1</td><td class=\"name\">Brisa Estate</td>",
                          "<td class=\"num score\">81.60</td>", "<td class=\"num score\">76.33</td>",
                          "<td class=\"num score\">65.25</td>", "<td class=\"num score\">59.33</td>"}) {
    EXPECT_NE(dom.find(row), std::string::npos) << row << "\n" << dom;
  }
  EXPECT_EQ(dom.find("<script"), std::string::npos);
}

TEST_F(ReportPageTest, NamesThatLookLikeMarkupStayText) {
  Explanation record = CarsRecord();
  record.Contributions[0].Path = {"<b>"};
  record.OptionNames[1] = "Brisa & \"Estate\"";
  WriteFileBytes("page.html", FormatExplanationHtml(record));
  const std::string dom = RenderedDom("page.html");
  EXPECT_EQ(dom.find("<b>"), std::string::npos) << "no element made of a name";
  EXPECT_NE(dom.find("&lt;b&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("Brisa &amp; \"Estate\""), std::string::npos) << dom;
}

}  // namespace
