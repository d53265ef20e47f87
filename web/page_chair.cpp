/*
 * Builds the chair's page as one string: the document's head, a table with a row per evaluator, a
 * section for the ranking, and the end. Rows keep the order in which they are given. The
 * explanation is not made here: the page carries its path in a link and a frame, and the browser
 * asks for it separately.
 */
#include "web/page_chair.h"

#include "batch/page_text.h"
#include "web/page_document.h"

namespace {

// The dash is written as its UTF-8 bytes and needs no escaping; other text is escaped here, so
// callers pass it raw.
std::string OrDash(const std::string& text) { return text.empty() ? "\xE2\x80\x94" : PlainHtml(text); }

// A row lays out as a table row on a wide screen and as a card of labelled
// lines on a phone: each cell carries its column's name for the card.
std::string Cell(const char* column, const std::string& html) {
  return "<td data-label=\"" + std::string(column) + "\">" + html + "</td>";
}

// Builds one row from already gathered figures. With a Problem set, the two counts give way to
// dashes, since numbers from an unreadable file would mislead; the other columns are still filled
// from the row.
std::string RowHtml(const EvaluatorRow& row) {
  // The cells not entered are those at 0: 34 entered of 40 leaves 6.
  const std::int64_t zeros = row.Cells - row.Entered;
  std::string out = row.Revoked ? "<tr class=\"revoked\">" : "<tr>";
  // The heading cell stays open until the revoked tag and the problem text, which belong under the
  // name, are added.
  out += "<th scope=\"row\">" + (row.Name.empty() ? std::string("(no name)") : NameHtml(row.Name));
  if (row.Revoked) out += " <span class=\"tag\">link revoked</span>";
  if (!row.Problem.empty()) out += "<span class=\"problem\">The file cannot be read: " + PlainHtml(row.Problem) + "</span>";
  out += "</th>";
  out += Cell("File", FileHtml(row.FileName));
  out += Cell("Opened", row.Opened.empty() ? "not yet" : PlainHtml(row.Opened));
  const bool readable = row.Problem.empty();
  out += Cell("Values entered", readable ? std::to_string(row.Entered) + " of " + std::to_string(row.Cells) : OrDash(""));
  out += Cell("Zeros left", readable ? std::to_string(zeros) : OrDash(""));
  out += Cell("Finished", row.Finished ? "yes" : "no");
  out += Cell("Last save", OrDash(row.LastSave));
  return out + "</tr>\n";
}

}  // namespace

std::string ChairPageHtml(const ChairPage& page) {
  std::string out = DocumentStart("The panel's progress", ChairScriptPath);
  out += "<main class=\"chair\">\n<h1>The panel's progress</h1>\n<section id=\"rows-section\" aria-labelledby=\"rows-title\">\n"
         "<h2 id=\"rows-title\">Evaluators</h2>\n";
  // An empty panel gets the command to run instead of a table with no rows.
  if (page.Rows.empty()) {
    out += "<p>No evaluator is invited yet: <code>vornweb invite NAME</code> makes a link.</p>\n";
  } else {
    out += "<div class=\"table\"><table id=\"rows\">\n<thead><tr><th scope=\"col\">Evaluator</th>"
           "<th scope=\"col\">File</th><th scope=\"col\">Opened</th><th scope=\"col\">Values entered</th>"
           "<th scope=\"col\">Zeros left</th><th scope=\"col\">Finished</th><th scope=\"col\">Last save</th>"
           "</tr></thead>\n<tbody>\n";
    for (const EvaluatorRow& row : page.Rows) out += RowHtml(row);
    out += "</tbody>\n</table></div>\n";
  }
  out += "</section>\n<section id=\"ranking-section\" aria-labelledby=\"explanation-title\">\n<h2 id=\"explanation-title\">The ranking "
         "so far</h2>\n";
  // Without this test the frame would ask for an explanation before there are values to explain.
  if (page.ExplanationReady) {
    out += "<p><a href=\"";
    out += ExplanationPath;
    out += "\">Open the explanation on a page of its own</a></p>\n<iframe id=\"explanation\" src=\"";
    out += ExplanationPath;
    out += "\" title=\"The explanation of the ranking so far\"></iframe>\n";
  } else {
    out += "<p>The ranking appears here once an evaluator has saved values.</p>\n";
  }
  out += "</section>\n</main>\n";
  out += DocumentEnd();
  return out;
}
