/*
 * Turns raw fuzz bytes into the web face's two pages and collects what the HTML check says of
 * each. The bytes are cut into texts, and one cursor over them fills first the evaluator's record,
 * then the chair's, so the chair's rows get only what the evaluator's page left over. Texts that
 * run out read as empty, so an input of any length still renders both pages.
 */
#include "fuzz/page_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "testing/html_check.h"
#include "web/page_chair.h"
#include "web/page_evaluator.h"

namespace {

// The texts of the input, handed out in turn; past the last one, empty.
struct Texts {
  std::vector<std::string> List;
  std::size_t Next = 0;

  std::string Take() { return Next < List.size() ? List[Next++] : std::string(); }
  bool Left() const { return Next < List.size(); }
};

// Each 0xFF closes a text and starts the next, so n separators give n + 1 texts: neighbouring ones
// give an empty text, and an empty input gives one empty text.
Texts SplitInput(const std::uint8_t* data, std::size_t size) {
  Texts texts;
  texts.List.emplace_back();
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == 0xFF) {
      texts.List.emplace_back();
    } else {
      texts.List.back() += static_cast<char>(data[k]);
    }
  }
  return texts;
}

std::uint8_t FirstByte(const std::string& text) { return text.empty() ? 0 : static_cast<std::uint8_t>(text[0]); }

EvaluatorPage EvaluatorFrom(Texts& texts) {
  EvaluatorPage page;
  page.OwnerName = texts.Take();
  page.FileName = texts.Take();
  // A braced list is evaluated left to right, so the two names come off in input order.
  page.OptionNames = {texts.Take(), texts.Take()};
  page.Version = texts.Take();
  page.OutlineVersion = texts.Take();
  page.CsrfToken = texts.Take();
  page.LastSave = texts.Take();
  page.Notice = static_cast<PageNotice>(FirstByte(page.LastSave) % 5);
  page.Finished = FirstByte(page.CsrfToken) % 2 == 1;
  std::int32_t level = 1;
  for (int feature = 0; feature < 24 && texts.Left(); ++feature) {
    PageFeature made;
    made.Name = texts.Take();
    // For a name starting with 'A' (65): 65 % 3 is 2, a leaf; 65 is odd, no notes; 65 % 5 is 0, no
    // option texts; the values are 65 and 1.
    const std::uint8_t pick = FirstByte(made.Name);
    made.Leaf = pick % 3 != 0;
    made.Level = level;
    made.Notes = pick % 2 == 0 ? texts.Take() : std::string();
    if (made.Leaf && pick % 5 != 0) made.OptionTexts = {texts.Take(), texts.Take()};
    if (made.Leaf) {
      page.Values.push_back(static_cast<std::int16_t>(pick % 101));
      page.Values.push_back(static_cast<std::int16_t>(pick % 2));
    }
    // An inner feature puts the next one a level deeper; a leaf moves it up one or two levels,
    // stopping at 1.
    level = made.Leaf ? std::max(1, level - pick % 3) : level + 1;
    page.Features.push_back(std::move(made));
  }
  return page;
}

ChairPage ChairFrom(Texts& texts) {
  ChairPage page;
  while (texts.Left() && page.Rows.size() < 8) {
    EvaluatorRow row;
    row.Name = texts.Take();
    row.FileName = texts.Take();
    row.Opened = texts.Take();
    row.LastSave = texts.Take();
    row.Problem = FirstByte(row.Name) % 4 == 0 ? texts.Take() : std::string();
    row.Cells = FirstByte(row.FileName);
    row.Entered = row.Cells / 2;
    row.Finished = FirstByte(row.Opened) % 2 == 1;
    row.Revoked = FirstByte(row.LastSave) % 3 == 0;
    // One finished row is enough, and later rows cannot clear it.
    page.ExplanationReady = page.ExplanationReady || row.Finished;
    page.Rows.push_back(std::move(row));
  }
  return page;
}

}  // namespace

std::vector<std::string> RenderPagesInput(const std::uint8_t* data, std::size_t size) {
  Texts texts = SplitInput(data, size);
  std::vector<std::string> faults;
  const std::string evaluator = HtmlFault(EvaluatorPageHtml(EvaluatorFrom(texts)));
  if (!evaluator.empty()) faults.push_back("evaluator's page: " + evaluator);
  const std::string chair = HtmlFault(ChairPageHtml(ChairFrom(texts)));
  if (!chair.empty()) faults.push_back("chair's page: " + chair);
  return faults;
}

void AbortOnPageFaults(const std::vector<std::string>& faults) {
  if (faults.empty()) return;
  for (const std::string& fault : faults) std::fprintf(stderr, "fault: %s\n", fault.c_str());
  std::abort();
}
