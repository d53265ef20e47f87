/*
 * Renders the evaluator's form in one pass over the outline. Inner features become headings and
 * leaves become groups of number fields, while a running cell number ties each field to its place
 * in Values. The same pass gathers the links to cells at 0, which are printed in the review
 * section after the outline. Names are escaped as they are added, and the helpers append to one
 * string to spare copies on large outlines.
 */
#include "web/page_evaluator.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "batch/page_text.h"
#include "web/page_document.h"

namespace {

// Indentation stops growing here; deeper features stay in line with it.
constexpr std::int32_t DeepestIndent = 12;

// Clamped at both ends, so the style sheet needs classes l1 to l12 only: level 0 gives l1 and
// level 15 gives l12.
std::string LevelClass(std::int32_t level) {
  return "l" + std::to_string(std::clamp(level, 1, DeepestIndent));
}

// The texts are fixed HTML and need no escaping. The two that ask the evaluator to check something
// carry the alert role, so a screen reader announces them.
std::string NoticeHtml(PageNotice notice) {
  switch (notice) {
    case PageNotice::None: return "";
    case PageNotice::Saved: return "<p class=\"notice\" id=\"notice\">Your values are saved.</p>\n";
    case PageNotice::Stale:
      return "<p class=\"notice warn\" id=\"notice\" role=\"alert\">The file was changed elsewhere since "
             "this page was made (in another tab, in the terminal editor or by a change of the "
             "outline). The page now shows the saved file with what you typed put back: it is not "
             "saved yet. Check it and press Save.</p>\n";
    case PageNotice::OutlineChanged:
      return "<p class=\"notice warn\" id=\"notice\" role=\"alert\">The outline has changed since you "
             "last saw it. Please look over your values again.</p>\n";
    case PageNotice::Finished:
      return "<p class=\"notice\" id=\"notice\">Thank you: you have said you have finished. You may "
             "still change your values.</p>\n";
  }
  return "";
}

// The names above a leaf, for the list of zeros: the nearest two
// ancestors at most, so a deep outline keeps its lines short.
struct Ancestry {
  std::vector<std::size_t> Chain;  // feature numbers by level - 1

  void Enter(std::size_t feature, std::int32_t level) {
    // Drops the previous feature of this level and everything below it. After levels 1, 2, 3, a
    // feature of level 2 keeps only the first entry and is then added as the second.
    Chain.resize(static_cast<std::size_t>(std::max(level - 1, 0)));
    Chain.push_back(feature);
  }

  std::string PathHtml(const std::vector<PageFeature>& features) const {
    std::string out;
    // The chain ends with the leaf itself, so three entries are two ancestors and the leaf. With
    // five entries, first is 2: an ellipsis stands for the top two and the last three are named.
    const std::size_t first = Chain.size() > 3 ? Chain.size() - 3 : 0;
    if (first > 0) out += "\xE2\x80\xA6 \xE2\x80\xBA ";
    for (std::size_t k = first; k < Chain.size(); ++k) {
      if (k > first) out += " \xE2\x80\xBA ";
      out += NameHtml(features[Chain[k]].Name);
    }
    return out;
  }
};

// A cell's number as text, appended without a temporary string.
void AppendNumber(std::string& out, long long number) {
  // Enough for any 64-bit number, which takes 20 characters at most with its sign, so the
  // conversion cannot run out of room and its error is not looked at.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end);
}

// One field with its label and the leaf's text for the option; the
// option's label is escaped once for the whole page (`optionHtml`).
void AppendCell(std::string& out, const PageFeature& leaf, const std::string& optionHtml, std::size_t cell,
                std::size_t option, std::int16_t value) {
  // A leaf may have fewer texts than there are options; the missing ones count as empty.
  const bool hasText = option < leaf.OptionTexts.size() && !leaf.OptionTexts[option].empty();
  out += "<div class=\"cell\"><label for=\"c";
  // The cell number makes the id, the field's name and the label's target, and the zero links
  // point at the same id. Change one and the others must follow.
  AppendNumber(out, static_cast<long long>(cell));
  out += "\">";
  out += optionHtml;
  out += "</label><input id=\"c";
  AppendNumber(out, static_cast<long long>(cell));
  out += "\" name=\"c";
  AppendNumber(out, static_cast<long long>(cell));
  out += "\" type=\"number\" min=\"0\" max=\"100\" inputmode=\"numeric\" value=\"";
  AppendNumber(out, value);
  out += '"';
  // The input tag is still open here; each branch closes it, the first after tying the field to
  // its description.
  if (hasText) {
    out += " aria-describedby=\"t";
    AppendNumber(out, static_cast<long long>(cell));
    out += "\"><p class=\"text\" id=\"t";
    AppendNumber(out, static_cast<long long>(cell));
    out += "\">";
    out += NameHtml(leaf.OptionTexts[option]);
    out += "</p></div>";
  } else {
    out += "></div>";
  }
}

}  // namespace

std::string ProgressText(std::int64_t entered, std::int64_t cells) {
  return std::to_string(entered) + " of " + std::to_string(cells) + " values entered";
}

// An entered value is one that is not 0, so a 0 typed on purpose still counts as not entered.
std::int64_t EnteredCells(const EvaluatorPage& page) {
  return std::count_if(page.Values.begin(), page.Values.end(), [](std::int16_t v) { return v != 0; });
}

std::string EvaluatorPageHtml(const EvaluatorPage& page) {
  const std::size_t options = page.OptionNames.size();
  // Escaped here because DocumentStart takes its title as finished HTML.
  const std::string owner = page.OwnerName.empty() ? "your values" : "the values of " + NameHtml(page.OwnerName);
  std::string out = DocumentStart("Enter " + owner, FormScriptPath);

  const std::int64_t cells = static_cast<std::int64_t>(page.Values.size());
  const std::int64_t entered = EnteredCells(page);
  // A stale page shows typed values that are not yet in the file, so the state line must not claim
  // they are saved, whatever LastSave says.
  const bool unsaved = page.Notice == PageNotice::Stale;
  // The Save button in this header stands outside the form and belongs to it through its form
  // attribute, which must match the form's id.
  out += "<header class=\"bar\">\n<h1>Values of " +
         (page.OwnerName.empty() ? std::string("the evaluator") : NameHtml(page.OwnerName)) +
         "</h1>\n<p class=\"file\">File " + PlainHtml(page.FileName) + "</p>\n<p id=\"progress\">" +
         ProgressText(entered, cells) + "</p>\n<p id=\"state\" role=\"status\" data-state=\"" +
         (unsaved ? "unsaved" : "saved") + "\">" +
         (unsaved ? std::string("not saved") : page.LastSave.empty() ? std::string("saved")
                                                                      : "saved " + PlainHtml(page.LastSave)) +
         "</p>\n<button type=\"submit\" form=\"values\" name=\"save\" value=\"1\">Save</button>\n</header>\n";
  out += "<main>\n";
  out += NoticeHtml(page.Notice);
  // The hidden fields send the token and the file version back with the values; the data
  // attributes hand the script the option count, the outline version and the path to ask.
  out += "<form id=\"values\" method=\"post\" action=\"";
  out += SavePath;
  out += "\" data-options=\"" + std::to_string(options) + "\" data-outline=\"" + PlainHtml(page.OutlineVersion) +
         "\" data-ask=\"" + std::string(VersionPath) + "\">\n<input type=\"hidden\" name=\"csrf\" value=\"" +
         PlainHtml(page.CsrfToken) + "\">\n<input type=\"hidden\" name=\"version\" value=\"" +
         PlainHtml(page.Version) + "\">\n";
  if (options == 0) out += "<p>The weights file names no options: there is nothing to enter.</p>\n";

  std::vector<std::string> optionHtml;
  // Escaped once per option, since each label is repeated for every leaf.
  for (const Text& name : page.OptionNames) optionHtml.push_back(NameHtml(name));
  // A rough size to avoid repeated growth, not a limit: 100 values and 50 features reserve 22000
  // bytes more.
  out.reserve(out.size() + page.Values.size() * 160 + page.Features.size() * 120);
  std::string zeros;
  std::int64_t zeroCount = 0;
  Ancestry ancestry;
  // Runs on across leaves and is never reset, so Values must hold the options of the first leaf,
  // then those of the second, and so on. With 3 options, the second option of the third leaf is
  // cell 2 * 3 + 1 = 7.
  std::size_t cell = 0;
  out += "<div class=\"outline\">\n";
  for (std::size_t f = 0; f < page.Features.size(); ++f) {
    const PageFeature& feature = page.Features[f];
    // Called for inner features too, as they are the ancestors that later leaves name in their
    // paths.
    ancestry.Enter(f, feature.Level);
    const std::string notes =
        feature.Notes.empty() ? "" : "<p class=\"notes\">" + NameHtml(feature.Notes) + "</p>";
    if (!feature.Leaf) {
      out += "<div class=\"inner " + LevelClass(feature.Level) + "\"><p class=\"name\">" +
             NameHtml(feature.Name) + "</p>" + notes + "</div>\n";
      continue;
    }
    // Built once per leaf and already escaped, so it serves both the attribute and the links
    // below.
    const std::string path = ancestry.PathHtml(page.Features);
    out += "<fieldset class=\"leaf " + LevelClass(feature.Level) + "\" data-path=\"" + path + "\"><legend>" +
           NameHtml(feature.Name) + "</legend>" + notes + "<div class=\"cells\">";
    // The second test stops at the end of Values, so an outline with more leaves than values gets
    // no fields for the rest.
    for (std::size_t option = 0; option < options && cell < page.Values.size(); ++option, ++cell) {
      const std::int16_t value = page.Values[cell];
      AppendCell(out, feature, optionHtml[option], cell, option, value);
      if (value != 0) continue;
      // Counting goes on past the limit although no more links are added; the totals below need
      // the full number.
      if (++zeroCount > static_cast<std::int64_t>(ZeroLinksShown)) continue;
      zeros += "<li><a href=\"#c";
      AppendNumber(zeros, static_cast<long long>(cell));
      zeros += "\">" + path + ": " + optionHtml[option] + "</a></li>\n";
    }
    out += "</div></fieldset>\n";
  }
  out += "</div>\n";

  // Has to come after the loop, which fills zeroCount and the links.
  out += "<section id=\"review\" aria-labelledby=\"review-title\">\n<h2 id=\"review-title\">Values still at "
         "0</h2>\n<p id=\"zero-count\">" +
         (zeroCount == 0 ? std::string("No value is still at 0.")
                         : CountOf(zeroCount, "value is", "values are") +
                               " still at 0. A 0 is a value like any other; follow a link to "
                               "change one.") +
         "</p>\n<ul id=\"zeros\" data-shown=\"" + std::to_string(ZeroLinksShown) + "\">\n" + zeros + "</ul>\n";
  // The paragraph is written even when it stays empty, so its id is present on every page.
  out += "<p id=\"zeros-more\">";
  // With a limit of 20, say, 25 zeros would give "5 more are at 0".
  if (zeroCount > static_cast<std::int64_t>(ZeroLinksShown)) {
    out += "The list shows the first " + std::to_string(ZeroLinksShown) + "; " +
           CountOf(zeroCount - static_cast<std::int64_t>(ZeroLinksShown), "more is", "more are") + " at 0.";
  }
  out += "</p>\n";
  if (page.Finished) out += "<p>You have said you have finished.</p>\n";
  // Both buttons submit the same form with all its values; the name, save or finish, tells which
  // was pressed.
  out += "<p class=\"actions\"><button type=\"submit\" name=\"save\" value=\"1\">Save</button> "
         "<button type=\"submit\" name=\"finish\" value=\"1\">I have finished</button></p>\n</section>\n";
  out += "</form>\n</main>\n";
  out += DocumentEnd();
  return out;
}
