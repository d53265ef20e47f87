/*
 * Builds the HTML section that shows how each option's samples spread over the ranks.
 * AcceptabilitySection writes heading, caption and legend, then one ModelBlock per entry of
 * Acceptability; a block walks the ranking and gives each option a table row with its Bar. Options
 * are numbered from 1, so share vectors are looked up at option - 1, and index 0 inside such a
 * vector is first place. Legend and bars both colour through RankColour, and their colours agree
 * only while there are as many option names as shares per option.
 */
#include "batch/acceptability_chart.h"

#include <charconv>
#include <cstdio>

#include "batch/acceptability_text.h"
#include "batch/page_text.h"
#include "batch/share_text.h"

namespace {

constexpr double BarWidth = 400;

// Rank k of n (from 1) in one hue, first place darkest.
std::string RankColour(std::size_t rank, std::size_t ranks) {
  // Four ranks give 26.0, 46.7, 67.3 and 88.0 %. A single rank takes a fixed 30, because ranks - 1
  // would divide by 0. Rank 0 must not come in: rank - 1 is unsigned and would wrap.
  const double lightness = ranks <= 1 ? 30 : 26 + 62.0 * static_cast<double>(rank - 1) / static_cast<double>(ranks - 1);
  return "hsl(212,52%," + Fixed(lightness, 1) + "%)";
}

std::string Ordinal(std::size_t rank) {
  const char* const endings[] = {"th", "st", "nd", "rd"};
  const std::size_t last = rank % 10;
  // 11, 12 and 13 end in 1 to 3 but take "th", and so do 111 to 113, hence the remainder by 100.
  // 21 has last digit 1 and is no teen, so it becomes "21st".
  const bool teen = rank % 100 >= 11 && rank % 100 <= 13;
  return std::to_string(rank) + (last <= 3 && !teen ? endings[last] : "th");
}

// The share in full, as JSON writes it, for scripts that read the page.
std::string ShareNumber(double share) {
  char digits[32];
  // Without a precision, to_chars writes the fewest digits that read back as the same double,
  // whatever the locale. It sets no terminating zero, so the string is cut at end.ptr.
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, share);
  return std::string(digits, end.ptr);
}

// "&lt;0.1 %" and the like.
std::string ShareHtml(double share, std::int64_t samples) { return EscapeHtml(ShareText(share, samples)); }

std::string Bar(const Explanation& e, const RankAcceptability& model, int option) {
  const std::vector<double>& shares = model.Shares[static_cast<std::size_t>(option - 1)];
  std::string out = "<svg viewBox=\"0 0 " + Fixed(BarWidth, 0) + " 16\" role=\"img\" aria-label=\"" +
                    OptionText(e, option) + ": first in " + ShareHtml(shares[0], model.Samples) + "\">";
  double x = 0;
  for (std::size_t r = 0; r < shares.size(); ++r) {
    const double width = BarWidth * Finite(shares[r]);
    // A rank with no share gets no rectangle, but r still counts on, so later ranks keep their own
    // colour and ordinal.
    if (width > 0) {
      out += "<rect x=\"" + Fixed(x, 2) + "\" y=\"2\" width=\"" + Fixed(width, 2) + "\" height=\"12\" fill=\"" +
             RankColour(r + 1, shares.size()) + "\"><title>" + OptionHtml(e, option) + ", " + Ordinal(r + 1) + ": " +
             ShareHtml(shares[r], model.Samples) + "</title></rect>";
    }
    // The next rectangle starts where this one ends: a first share of 0.8815 is 352.60 wide, and
    // second place begins at x 352.60.
    x += width;
  }
  return out + "</svg>";
}

std::string ModelBlock(const Explanation& e, const RankAcceptability& model) {
  static const char* const Names[] = {"weights", "near", "files"};
  // Indexed by the enumerator's value, so the names must stand in the order of SamplingModel.
  const char* name = Names[static_cast<int>(model.Model)];
  std::string out = std::string("<div class=\"model keep\" data-model=\"") + name + "\"><h3>";
  out += model.Model == SamplingModel::Weights ? "Weights drawn at random"
         : model.Model == SamplingModel::Near  ? "Weights drawn near the panel's own"
                                               : "Values files drawn again";
  out += "</h3><table class=\"accept\"><tbody>";
  for (const RankingEntry& entry : e.Ranking) {
    // Rows follow the ranking while Shares and FirstError follow the option numbers, so the
    // entry's Option picks the data, not the row's position.
    const std::size_t o = static_cast<std::size_t>(entry.Option - 1);
    out += "<tr><td class=\"name\">" + OptionHtml(e, entry.Option) + "</td><td class=\"plot\">" +
           Bar(e, model, entry.Option) + "</td><td class=\"num first-share\" data-share=\"" +
           ShareNumber(model.Shares[o][0]) + "\">" + ShareHtml(model.Shares[o][0], model.Samples) +
           "</td><td class=\"num error\">\u00b1 " + ShareErrorText(model.FirstError[o]) + "</td></tr>";
  }
  out += "</tbody></table>";
  const int winner = PanelWinner(e);
  out += "<p class=\"reading\"><strong>" + OptionHtml(e, winner) + "</strong> comes first in " +
         ShareHtml(model.Shares[static_cast<std::size_t>(winner - 1)][0], model.Samples) + " of " +
         CountText(model.Samples) + " samples " + EscapeHtml(ModelDescription(model)) + ".</p>";
  return out + "</div>";
}

std::string RankLegend(std::size_t ranks) {
  std::string out = "<ul class=\"legend\">";
  for (std::size_t r = 1; r <= ranks; ++r) {
    out += "<li><svg class=\"swatch\" viewBox=\"0 0 12 12\" aria-hidden=\"true\"><rect width=\"12\" height=\"12\" "
           "rx=\"2\" fill=\"" + RankColour(r, ranks) + "\"/></svg>" + Ordinal(r) + "</li>";
  }
  return out + "</ul>";
}

}  // namespace

const char* const AcceptabilityStyle = R"CSS(
table.accept { table-layout: fixed; }
.accept td { padding: .4mm 1.5mm; vertical-align: middle; border-top: 1px solid #eceff3; }
.accept .name { width: 36mm; overflow-wrap: anywhere; }
.accept .plot { padding: 0; }
.accept svg { display: block; width: 100%; height: auto; }
.accept .first-share { width: 21mm; font-weight: 600; }
.accept .error { width: 13mm; color: #5b6573; font-size: 8pt; }
.model .reading { margin: 1mm 0 0; font-size: 9pt; }
.model h3 { margin-bottom: 1mm; }
)CSS";

std::string AcceptabilitySection(const Explanation& e) {
  // The front() below needs at least one model, and the tables take their rows from the ranking.
  if (e.Acceptability.empty() || e.Ranking.empty()) return "";
  const RankAcceptability& first = e.Acceptability.front();
  std::string out = "<section class=\"acceptability\"><h2>How often each option comes first</h2>";
  // Sample count and seed are read from the first model but stated for each kind, so the caption
  // holds only if the models share them.
  out += "<p class=\"caption\">" + CountText(first.Samples) + " samples of each kind (seed " +
         std::to_string(first.Seed) +
         "), each ranked as the ranking ranks. Each bar is one option's share of the samples at each rank, first "
         "place darkest; beside it the share of first places and its standard error, in points.</p>";
  out += RankLegend(e.OptionNames.size());
  for (const RankAcceptability& model : e.Acceptability) out += ModelBlock(e, model);
  if (e.Files.size() == 1) out += "<p class=\"none\">Drawing the values files again needs two files or more.</p>";
  return out + "</section>";
}
