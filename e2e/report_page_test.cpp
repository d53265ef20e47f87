// The report page in a real browser: headless Chromium lays out the page
// that `vorncalc --explain --format html` writes, draws it to a PNG and hands
// back the document it built, in which the ranking's numbers and the names,
// escaped, must stand as text.
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/headless_browser.h"
#include "e2e/tmux_session.h"
#include "testing/scratch_directory.h"
#include "testing/weights_writer.h"

namespace {

constexpr int BrowserSeconds = 90;
const std::string Calculator = std::string(VORN_PROGRAMS_DIR) + "/vorncalc";
const std::string Cars = std::string(VORN_SOURCE_DIR) + "/examples/cars";

// Runs vorncalc with `arguments`, its standard output into `file`.
int Vorncalc(const std::string& arguments, const std::string& file) {
  const int status =
      std::system((ShellQuoted(Calculator) + " " + arguments + " > " + file + " 2> vorncalc.err").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Ranked {
  std::string Rank, Option, Score;
};

// The ranking as `vorncalc --report --format csv` gives it (plain names only).
std::vector<Ranked> CsvRanking(const std::string& csv) {
  std::vector<Ranked> ranking;
  std::stringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(','), last = line.rfind(',');
    ranking.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1), line.substr(last + 1)});
  }
  return ranking;
}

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

TEST_F(ReportPageTest, TheExamplesPageIsDrawnAndHoldsTheReportsRanking) {
  ASSERT_EQ(Vorncalc("--explain --format html " + ShellQuoted(Cars), "page.html"), 0)
      << ReadFileBytes("vorncalc.err");
  ASSERT_EQ(Vorncalc("--report --format csv " + ShellQuoted(Cars), "ranking.csv"), 0);
  const std::vector<Ranked> ranking = CsvRanking(ReadFileBytes("ranking.csv"));
  ASSERT_EQ(ranking.size(), 4u);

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
  for (const Ranked& option : ranking) {
    const std::string row = "<td class=\"rank\">" + option.Rank + "</td><td class=\"name\">" + option.Option + "</td>";
    const std::size_t at = dom.find(row);
    ASSERT_NE(at, std::string::npos) << row << "\n" << dom;
    EXPECT_NE(dom.find("<td class=\"num score\">" + option.Score + "</td>", at), std::string::npos) << option.Score;
  }
  EXPECT_NE(dom.find("<strong>" + ranking[0].Option + "</strong> wins with " + ranking[0].Score + " points"),
            std::string::npos);
  EXPECT_EQ(dom.find("<script"), std::string::npos);
}

// The bottom of the page: the weight plots of the top-level features and
// the bars of the samples, whose first places are those of the JSON; the
// whole page drawn tall enough to hold them.
TEST_F(ReportPageTest, TheWeightPlotsAndTheSamplesFirstPlacesStandOnThePage) {
  ASSERT_EQ(Vorncalc("--explain --format html " + ShellQuoted(Cars), "page.html"), 0) << ReadFileBytes("vorncalc.err");
  ASSERT_EQ(Vorncalc("--explain --format json " + ShellQuoted(Cars), "page.json"), 0);
  const nlohmann::json json = nlohmann::json::parse(ReadFileBytes("page.json"));
  const BrowserRun shot = RunHeadless(chromium_, directory_.Path(), "page.html",
                                      {"--hide-scrollbars", "--screenshot=whole.png", "--window-size=800,5200"},
                                      BrowserSeconds);
  ASSERT_FALSE(shot.TimedOut);
  ASSERT_EQ(shot.Status, 0) << shot.Err;
  int width = 0, height = 0;
  ASSERT_TRUE(PngSize("whole.png", width, height)) << shot.Err;
  EXPECT_EQ(height, 5200);
  EXPECT_GT(ReadFileBytes("whole.png").size(), 60000u);

  const std::string dom = RenderedDom("page.html");
  ASSERT_EQ(json["acceptability"].size(), 3u);
  for (const nlohmann::json& model : json["acceptability"]) {
    const std::string name = model["model"];
    const std::size_t start = dom.find("data-model=\"" + name + "\"");
    ASSERT_NE(start, std::string::npos) << name;
    const std::string block = dom.substr(start, dom.find("</table>", start) - start);
    for (const nlohmann::json& rank : model["ranks"]) {
      const std::string option = rank["option"];
      const double first = rank["shares"][0];
      const std::size_t row = block.find("<td class=\"name\">" + option + "</td>");
      ASSERT_NE(row, std::string::npos) << name << " " << option;
      const std::string marker = "data-share=\"";
      const std::size_t at = block.find(marker, row) + marker.size();
      EXPECT_EQ(std::stod(block.substr(at)), first) << name << " " << option;
      // The share as written: one decimal of the percentage.
      const std::size_t text = block.find('>', at) + 1;
      const std::string shown = block.substr(text, block.find("</td>", text) - text);
      const bool bound = shown.rfind("&lt;", 0) == 0 || shown.rfind("&gt;", 0) == 0;  // <0.1 % and >99.9 %
      const double percent = std::stod(bound ? shown.substr(4) : shown);
      EXPECT_NEAR(percent, 100 * first, 0.1) << name << " " << option << ": " << shown;
    }
  }
  // A plot per top-level feature, with its flip labelled.
  int plots = 0;
  for (const nlohmann::json& entry : json["sensitivity"]) {
    if (entry["path"].size() != 1) continue;
    const std::string feature = entry["path"][0];
    const std::size_t caption = dom.find("<figcaption>" + feature + " <span class=\"weight\">");
    ASSERT_NE(caption, std::string::npos) << feature;
    ++plots;
    if (entry["flip"].is_null()) continue;
    const std::size_t label = dom.find("<text class=\"flip\"", caption);
    ASSERT_NE(label, std::string::npos) << feature;
    const std::size_t number = dom.find('>', label) + 1;
    EXPECT_NEAR(std::stod(dom.substr(number)), entry["flip"]["weight"].get<double>(), 0.005 + 1e-9) << feature;
  }
  EXPECT_EQ(plots, 4);  // Costs, Safety, Practicality, Comfort
}

// A weights file whose names look like markup: an option "A&B", a feature
// "<b>" and an evaluator "<i>".
TEST_F(ReportPageTest, NamesThatLookLikeMarkupStayText) {
  WeightsFixture fixture;
  fixture.Options = {"A&B", "\"C\""};
  fixture.Features = {{"<b>", "", 60, {}, {}}, {"Rest", "", 40, {}, {}}};
  WriteFileBytes("MARKUP.WGT", WeightsFileBytes(fixture));
  WriteFileBytes("ONE.VAL", ValuesFileBytes("<i>", {90, 20, 50, 60}));
  WriteFileBytes("TWO.VAL", ValuesFileBytes("Two", {70, 40, 50, 50}));
  ASSERT_EQ(Vorncalc("--explain --format html .", "page.html"), 0) << ReadFileBytes("vorncalc.err");
  const std::string dom = RenderedDom("page.html");
  EXPECT_EQ(dom.find("<b>"), std::string::npos) << "no element made of a name\n" << dom;
  EXPECT_EQ(dom.find("<i>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;b&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("&lt;i&gt;"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td class=\"name\">A&amp;B</td>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<td class=\"name\">\"C\"</td>"), std::string::npos) << dom;
}

// A script, added to a copy of the page only, that lists every element
// standing out of the page's card or whose content is wider than its box.
const char* const OverflowProbe = R"(<script>
(function () {
  const card = document.querySelector('main').getBoundingClientRect();
  const found = [];
  for (const element of document.querySelectorAll('main *')) {
    if (element.closest('svg') && element.tagName.toLowerCase() !== 'svg') continue;
    // A name cut short with an ellipsis holds more than it shows, by design.
    if (element.classList.contains('cut')) continue;
    const box = element.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue;
    const name = element.tagName + '.' + (element.getAttribute('class') || '');
    if (box.right > card.right + 0.5 || box.left < card.left - 0.5) found.push('out ' + name);
    if (element.clientWidth > 0 && element.scrollWidth > element.clientWidth + 1) found.push('wide ' + name);
  }
  const result = document.createElement('pre');
  result.id = 'overflow';
  result.textContent = 'OVER' + 'FLOW:' + found.join(',') + ';';
  document.body.appendChild(result);
})();
</script>)";

// Names of 255 characters without a blank, for an option, the features, an
// owner and a values file of 255 characters: every one wraps inside the
// page, on the screen and with the print layout at the width of A4.
TEST_F(ReportPageTest, LongNamesWithoutBlanksWrapInsideThePage) {
  WeightsFixture fixture;
  fixture.Options = {std::string(255, 'W'), std::string(254, 'M'), "Short"};
  fixture.Features = {{std::string(255, 'F'), "", 60, {}, {{std::string(255, 'G'), "", 100, {}, {}}}},
                      {std::string(255, 'H'), "", 40, {}, {}}};
  WriteFileBytes("LONG.WGT", WeightsFileBytes(fixture));
  WriteFileBytes(std::string(251, 'A') + ".VAL", ValuesFileBytes(std::string(255, 'O'), {90, 20, 50, 60, 70, 80}));
  WriteFileBytes("B.VAL", ValuesFileBytes(std::string(255, 'P'), {70, 40, 50, 50, 50, 50, 0}));
  ASSERT_EQ(Vorncalc("--explain --format html --depth 2 .", "page.html"), 0) << ReadFileBytes("vorncalc.err");
  std::string page = ReadFileBytes("page.html");
  const std::size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  page.insert(end, OverflowProbe);
  WriteFileBytes("screen.html", page);
  const std::size_t print = page.find("@media print {");
  ASSERT_NE(print, std::string::npos);
  WriteFileBytes("print.html", page.replace(print, 14, "@media all {"));
  // 184 mm, the width of A4 inside the page's margins, at 96 pixels an inch.
  for (const auto& [file, width] : {std::pair{"screen.html", "800"}, std::pair{"print.html", "695"}}) {
    const BrowserRun run = RunHeadless(chromium_, directory_.Path(), file,
                                       {"--dump-dom", std::string("--window-size=") + width + ",1100"}, BrowserSeconds);
    ASSERT_FALSE(run.TimedOut);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::size_t at = run.Out.find("OVERFLOW:");
    ASSERT_NE(at, std::string::npos) << "the probe ran\n" << run.Out;
    EXPECT_EQ(run.Out.substr(at, run.Out.find(';', at) + 1 - at), "OVERFLOW:;") << file;
  }
}

}  // namespace

namespace {

// Added to a copy of the page: where the verdict ends, and every word of
// the page's text (outside the drawings and the warnings) that the layout
// broke over two lines.
const char* const LayoutProbe = R"(<script>
(function () {
  const verdict = document.querySelector('section.verdict').getBoundingClientRect();
  const broken = [];
  const walker = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.parentElement.closest('svg, .warn, style')) continue;
    const text = node.textContent;
    const words = /\S+/g;
    for (let match = words.exec(text); match; match = words.exec(text)) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const tops = new Set();
      for (const rect of range.getClientRects()) if (rect.width > 0) tops.add(Math.round(rect.top));
      if (tops.size > 1) broken.push(match[0]);
    }
  }
  const result = document.createElement('pre');
  result.id = 'layout';
  result.textContent = 'VERDICT-BOTTOM:' + Math.ceil(verdict.bottom) + ';HEIGHT:' + window.innerHeight +
                       ';BROKEN:' + broken.join('|') + ';';
  document.body.appendChild(result);
})();
</script>)";

// What the probe wrote after `start`, up to `end`.
std::string Between(const std::string& text, const std::string& start, char end) {
  const std::size_t at = text.find(start, text.find("<pre id=\"layout\">"));
  if (at == std::string::npos) return "(missing " + start + ")";
  const std::size_t from = at + start.size();
  return text.substr(from, text.find(end, from) - from);
}

// Five candidates with names of two and three words, three evaluators
// whose owner texts are long, and a title: the page a chair would mail.
TEST_F(ReportPageTest, TheVerdictComesFirstAndNoNameBreaksInsideAWord) {
  WeightsFixture fixture;
  fixture.Options = {"Mei Lin", "Ayo Okafor", "Priya Raman", "Tom\xA0s Ortega", "Johannes-Maximilian Vandersteen"};
  fixture.Features = {{"Skills", "", 50, {}, {{"Domain knowledge", "", 60, {}, {}}, {"Craft", "", 40, {}, {}}}},
                      {"Collaboration", "", 30, {}, {}},
                      {"Growth potential over the next years", "", 20, {}, {}}};
  WriteFileBytes("HIRING.WGT", WeightsFileBytes(fixture));
  WriteFileBytes("ANNA.VAL", ValuesFileBytes("Anna Maria Berg-Lindqvist, head of research",
                                             {20, 70, 60, 50, 40, 80, 60, 60, 70, 50, 90, 50, 60, 80, 40, 70,
                                              60, 50, 80, 40}));
  WriteFileBytes("SOFIA.VAL", ValuesFileBytes("Sofia", {90, 60, 70, 50, 40, 60, 70, 80, 50, 50, 40, 80, 70, 60,
                                                        40, 50, 60, 70, 60, 40}));
  WriteFileBytes("LEE.VAL", ValuesFileBytes("Lee", {85, 80, 50, 60, 40, 70, 50, 70, 60, 50, 60, 60, 80, 50, 40,
                                                    60, 70, 60, 50, 40}));
  ASSERT_EQ(Vorncalc("--explain --format html --samples 2000 .", "page.html"), 0) << ReadFileBytes("vorncalc.err");
  // The same run at a fixed time, through the environment.
  const std::string fixed = "SOURCE_DATE_EPOCH=1798765432 " + ShellQuoted(Calculator);
  ASSERT_EQ(std::system((fixed + " --explain --format html --samples 2000 . > fixed.html").c_str()), 0);
  ASSERT_EQ(std::system((fixed + " --explain --format json --samples 2000 . > fixed.json").c_str()), 0);
  const std::string page = ReadFileBytes("fixed.html");
  EXPECT_NE(page.find("<h1>HIRING.WGT</h1>"), std::string::npos) << "the title";
  EXPECT_NE(page.find("Explained on <time>2027-01-01 01:03 UTC</time>"), std::string::npos) << "the date";
  const nlohmann::json json = nlohmann::json::parse(ReadFileBytes("fixed.json"));
  EXPECT_EQ(json["run_time"], "2027-01-01T01:03:52Z");
  EXPECT_NE(page.find(json["verdict"]["reasons"][0]["text"].get<std::string>().substr(0, 20)), std::string::npos);

  std::string probed = page;
  probed.insert(probed.rfind("</body>"), LayoutProbe);
  WriteFileBytes("probed.html", probed);
  std::string print = probed;
  print.replace(print.find("@media print {"), 14, "@media all {");
  WriteFileBytes("print.html", print);
  for (const auto& [file, size] : {std::pair{"probed.html", "1280,800"}, std::pair{"print.html", "695,1100"}}) {
    const BrowserRun run =
        RunHeadless(chromium_, directory_.Path(), file, {"--dump-dom", std::string("--window-size=") + size},
                    BrowserSeconds);
    ASSERT_FALSE(run.TimedOut);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Between(run.Out, "BROKEN:", ';'), "") << file << ": words broken over two lines";
    if (std::string(file) == "probed.html") {
      const int bottom = std::stoi(Between(run.Out, "VERDICT-BOTTOM:", ';'));
      const int height = std::stoi(Between(run.Out, "HEIGHT:", ';'));
      EXPECT_GT(bottom, 0);
      EXPECT_LE(bottom, height) << "the verdict stands above the fold of a 1280x800 window";
    }
  }
  const BrowserRun shot = RunHeadless(chromium_, directory_.Path(), "fixed.html",
                                      {"--hide-scrollbars", "--screenshot=verdict.png", "--window-size=1280,800"},
                                      BrowserSeconds);
  ASSERT_EQ(shot.Status, 0) << shot.Err;
  int width = 0, height = 0;
  ASSERT_TRUE(PngSize("verdict.png", width, height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
  if (const char* keep = std::getenv("VORN_KEEP_SCREENSHOT")) {
    std::system(("cp verdict.png " + ShellQuoted(keep)).c_str());
  }
}

}  // namespace
