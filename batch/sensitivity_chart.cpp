/*
 * Builds an HTML section of small SVG plots that show how the options' scores move as one
 * feature's weight goes from 0 to its group's sum. SensitivitySection picks indices into
 * e.Sensitivity by depth, thins them when there are too many, and hands them to Plot after the
 * Legend. Plot fits a Frame to the scores first, because weights and scores become coordinates
 * through it. Plot and Legend both take an option's stroke from OptionColour, and SensitivityStyle
 * styles the class names they write.
 */
#include "batch/sensitivity_chart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "batch/page_text.h"
#include "engine/score_text.h"
#include "model/text.h"
#include "platform/codepage.h"

namespace {

// One colour per option, apart from the features' colours of the ranking.
const char* const OptionPalette[] = {"#1b6ca8", "#d1495b", "#2e933c", "#e09f1f", "#6a4c93",
                                     "#00798c", "#a05a2c", "#c2185b", "#4d5b6a"};

// More plots than this make the page a book: the features that flip come
// first (nearest first), then the others, each shown in pre-order.
constexpr std::size_t MostPlots = 60;

// The drawing's frame, in drawing units.
constexpr double Left = 36, Right = 232, Top = 14, Bottom = 118;

// Maps weights and scores to drawing units. With Sum 100 a weight of 25 lands at 36 + 196 * 0.25 =
// 85; a Sum of 0 puts every weight at the left edge instead of dividing by it. Y counts down from
// Bottom because SVG's y axis points down. High must differ from Low, which Plot ensures by
// padding.
struct Frame {
  double Sum = 100, Low = 0, High = 100;
  double X(double w) const { return Left + (Right - Left) * (Sum > 0 ? Finite(w) / Sum : 0); }
  double Y(double v) const { return Bottom - (Bottom - Top) * (Finite(v) - Low) / (High - Low); }
};

// The fraction goes to ScoreText along with the double so that the decimals can come from the
// exact value; TrimLeft drops the padding in front, as the result stands inside a sentence.
std::string FlipText(const Explanation& e, const WeightSensitivity& s) {
  return TrimLeft(ScoreText(s.FlipWeight, FlipFractionOf(e, s)));
}

// True when the flip sits on the end of the range it points to. No weight in the range lies beyond
// it, so "Above 100" of 100 would name nothing and Reading says "At" instead.
bool FlipAtEnd(const WeightSensitivity& s) {
  return s.FlipAbove ? s.FlipWeight >= static_cast<double>(s.Sum) : s.FlipWeight <= 0;
}

// What the plot shows in words, under it (with the names in bold) and as
// the flip's tooltip.
std::string Reading(const Explanation& e, const WeightSensitivity& s, bool bold) {
  // The tooltip is an SVG title, which shows text only, so the markup is left out there.
  auto name = [&](int option) { return bold ? "<strong>" + OptionHtml(e, option) + "</strong>" : OptionHtml(e, option); };
  const std::string winner = name(PanelWinner(e));
  if (!s.Flips) {
    return winner + " wins at every weight from 0 to " + std::to_string(s.Sum) + ".";
  }
  const std::string next = name(s.FlipWinner);
  if (FlipAtEnd(s)) return "At " + FlipText(e, s) + ", " + next + " wins.";
  return std::string(s.FlipAbove ? "Above " : "Below ") + FlipText(e, s) + ", " + next + " wins.";
}

// Draws entry `k` of e.Sensitivity as one figure. It measures the scores, then writes the grid,
// the weight now, the option lines and last the flip, so that later marks lie over earlier ones.
// It needs at least one option, or the range would stay infinite.
std::string Plot(const Explanation& e, std::size_t k) {
  const WeightSensitivity& s = e.Sensitivity[k];
  const int options = static_cast<int>(e.OptionNames.size());
  const double sum = static_cast<double>(s.Sum);
  Frame frame;
  frame.Sum = sum;
  // Starts inside out, so the first score replaces both ends.
  frame.Low = INFINITY;
  frame.High = -INFINITY;
  for (int o = 1; o <= options; ++o) {
    // The options are drawn as straight lines between these two weights, so the scores there bound
    // all the lines.
    for (double w : {0.0, sum}) {
      const double v = Finite(SensitivityScore(e, k, o, w));
      frame.Low = std::min(frame.Low, v);
      frame.High = std::max(frame.High, v);
    }
  }
  // Scores from 40 to 90 get a pad of 3 and a frame from 37 to 93. When all scores are equal the
  // pad is 0.5 on each side, which keeps High - Low at 1 and the division in Frame::Y defined.
  const double pad = std::max(0.5, 0.06 * (frame.High - frame.Low));
  frame.Low -= pad;
  frame.High += pad;
  const FeaturePath path = FeaturePathOf(e, s.Feature);
  std::string out = "<figure class=\"plot keep\"><figcaption>" + PathHtml(path) + " <span class=\"weight\">" +
                    std::to_string(s.Weight) + " of " + std::to_string(s.Sum) + "</span></figcaption>";
  // The name is converted from code page 437 first and escaped after that, because it stands
  // inside a quoted attribute.
  out += "<svg viewBox=\"0 0 240 140\" role=\"img\" aria-label=\"" + EscapeHtml(CodePage437ToUtf8(path.back())) +
         ": the scores as its weight goes from 0 to " + std::to_string(s.Sum) + "\">";
  // The frame, the lowest, middle and highest score, and the weight's ends.
  for (int tick = 0; tick <= 2; ++tick) {
    // The ticks divide the padded range: a frame from 37 to 93 has them at 37, 65 and 93.
    const double v = frame.Low + (frame.High - frame.Low) * tick / 2;
    out += "<line class=\"grid\" x1=\"" + Fixed(Left, 1) + "\" x2=\"" + Fixed(Right, 1) + "\" y1=\"" +
           Fixed(frame.Y(v), 1) + "\" y2=\"" + Fixed(frame.Y(v), 1) + "\"/><text class=\"tick\" x=\"" +
           Fixed(Left - 3, 1) + "\" y=\"" + Fixed(frame.Y(v) + 3, 1) + "\">" + Number(Figure(v)) + "</text>";
  }
  out += "<text x=\"" + Fixed(Left, 1) + "\" y=\"132\">0</text><text x=\"" + Fixed(Right, 1) + "\" y=\"132\">" +
         std::to_string(s.Sum) + "</text>";
  // The weight now.
  const double now = frame.X(s.Weight);
  out += "<line class=\"now\" x1=\"" + Fixed(now, 2) + "\" x2=\"" + Fixed(now, 2) + "\" y1=\"" + Fixed(Top, 1) +
         "\" y2=\"" + Fixed(Bottom, 1) + "\"/><text class=\"now\" x=\"" + Fixed(now, 2) + "\" y=\"10\">now " +
         std::to_string(s.Weight) + "</text>";
  // One line per option, the winner's on top.
  const int winner = PanelWinner(e);
  // SVG paints later elements over earlier ones, so the winner goes in last to stay visible where
  // lines cross. The others keep their option order.
  std::vector<int> order;
  for (int o = 1; o <= options; ++o) {
    if (o != winner) order.push_back(o);
  }
  if (winner >= 1) order.push_back(winner);
  for (int o : order) {
    const double atZero = SensitivityScore(e, k, o, 0), atSum = SensitivityScore(e, k, o, sum);
    out += "<line class=\"option" + std::string(o == winner ? " winner" : "") + "\" stroke=\"" + OptionColour(o) +
           "\" x1=\"" + Fixed(frame.X(0), 2) + "\" y1=\"" + Fixed(frame.Y(atZero), 2) + "\" x2=\"" +
           Fixed(frame.X(sum), 2) + "\" y2=\"" + Fixed(frame.Y(atSum), 2) + "\"><title>" + OptionHtml(e, o) + ": " +
           Number(SensitivityEnd(e, k, o, false)) + " at 0, " + Number(SensitivityEnd(e, k, o, true)) + " at " +
           std::to_string(s.Sum) + "</title></line>";
  }
  // Where the winner changes, marked and labelled.
  if (s.Flips) {
    // The dot sits on the line of the option that takes over, at the weight where it does.
    const double x = frame.X(s.FlipWeight);
    const double y = frame.Y(SensitivityScore(e, k, s.FlipWinner, s.FlipWeight));
    // Past the middle (x = 134) the label goes to the left of its line, so that it does not run
    // out of the drawing. A flip at 66.08 of 100 has x = 165.52, and its label ends at 160.52. The
    // label's y is held at 23 or more, which keeps it under the "now" text at y = 10.
    const bool leftOfIt = x > (Left + Right) / 2;
    out += "<line class=\"flip\" x1=\"" + Fixed(x, 2) + "\" x2=\"" + Fixed(x, 2) + "\" y1=\"" + Fixed(Top, 1) +
           "\" y2=\"" + Fixed(Bottom, 1) + "\"/><circle class=\"flip\" cx=\"" + Fixed(x, 2) + "\" cy=\"" +
           Fixed(y, 2) + "\" r=\"3.6\"><title>" + Reading(e, s, false) + "</title></circle><text class=\"flip\" x=\"" +
           Fixed(leftOfIt ? x - 5 : x + 5, 2) + "\" y=\"" + Fixed(std::max(Top + 9, y - 6), 2) +
           "\" text-anchor=\"" + (leftOfIt ? "end" : "start") + "\">" + FlipText(e, s) + "</text>";
  }
  out += "</svg><p class=\"reading\">" + Reading(e, s, true) + "</p></figure>";
  return out;
}

// Lists the options in ranking order, yet colours them by option number, so each swatch matches
// its line in the plots whatever the rank.
std::string Legend(const Explanation& e) {
  std::string out = "<ul class=\"legend\">";
  for (const RankingEntry& entry : e.Ranking) {
    out += "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" aria-hidden=\"true\"><line x1=\"1\" x2=\"23\" y1=\"6\" "
           "y2=\"6\" stroke=\"" +
           std::string(OptionColour(entry.Option)) + "\" stroke-width=\"3\"/></svg>" +
           OptionHtml(e, entry.Option) + "</li>";
  }
  out += "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" aria-hidden=\"true\"><line class=\"now\" x1=\"12\" "
         "x2=\"12\" y1=\"0\" y2=\"12\"/></svg>the weight now</li>";
  out += "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" aria-hidden=\"true\"><circle class=\"flip\" cx=\"12\" "
         "cy=\"6\" r=\"3.6\"/></svg>where the winner changes</li>";
  return out + "</ul>";
}

}  // namespace

// Colours repeat after the palette's nine: option 10 gets the first again. C++'s % keeps the sign,
// so the count is added before the second %; option 0 gives -1, then 8, the last colour, and not
// an index before the array.
const char* OptionColour(int option) {
  constexpr int count = sizeof OptionPalette / sizeof OptionPalette[0];
  return OptionPalette[((option - 1) % count + count) % count];
}

// These selectors match class names written by Plot and Legend, so a name must change in both
// places. line.option sets no stroke: a rule here would override the stroke attribute that carries
// the option's colour.
const char* const SensitivityStyle = R"CSS(
.plots { display: grid; grid-template-columns: repeat(3, minmax(0, 1fr)); gap: 3mm 4mm; margin-top: 2mm; }
figure.plot { margin: 0; font-size: 8.5pt; }
figure.plot figcaption { font-weight: 600; overflow-wrap: anywhere; }
figure.plot .weight { font-weight: 400; color: #5b6573; white-space: nowrap; }
figure.plot svg { display: block; width: 100%; height: auto; }
figure.plot .reading { margin: 0; color: #3a4350; }
svg text.tick { text-anchor: end; font-size: 8px; }
line.option { stroke-width: 1.6; }
line.option.winner { stroke-width: 2.6; }
line.now { stroke: #1d2430; stroke-width: 1; stroke-dasharray: 3 2; }
svg text.now { font-size: 8px; fill: #1d2430; }
line.flip { stroke: #b3261e; stroke-width: .8; stroke-dasharray: 1 2; }
circle.flip { fill: #fff; stroke: #b3261e; stroke-width: 1.6; }
svg text.flip { font-size: 9px; font-weight: 600; fill: #b3261e; }
)CSS";

// Also empty when there is no ranking. When no entry passes the depth limit, the heading and
// caption stay and a sentence takes the place of the plots.
std::string SensitivitySection(const Explanation& e) {
  if (e.OptionNames.size() < 2 || e.Ranking.empty()) return "";
  std::string out = "<section class=\"sensitivity\"><h2>Where one weight would change the winner</h2>";
  out += "<p class=\"caption\">Each plot moves one feature's weight from 0 to the sum of its group of siblings, "
         "the other weights of the group scaled so that the sum stays: real weights, not whole ones a weights file "
         "could hold. One line per option; the dashed line marks the weight now, the red dot where the winner "
         "changes.</p>";
  std::vector<std::size_t> shown;
  // Collects positions in e.Sensitivity, not feature numbers, because Plot and SensitivityScore
  // take the position.
  for (std::size_t k = 0; k < e.Sensitivity.size(); ++k) {
    const std::int32_t f = e.Sensitivity[k].Feature;
    if (e.Features[static_cast<std::size_t>(f)].Depth <= e.ContributionDepth) shown.push_back(k);
  }
  if (shown.empty()) {
    return out + "<p class=\"none\">No group of features down to this depth can be rescaled: each has a negative "
                 "weight, a single feature or weights that add up to 0.</p></section>";
  }
  const std::size_t all = shown.size();
  // With 70 entries of which 20 flip, the 20 are taken first, then the first 40 that do not flip,
  // and the caption at the end counts the other 10.
  if (all > MostPlots) {
    std::vector<std::size_t> chosen;
    for (std::size_t k : e.NearestFlips) {
      // NearestFlips is not limited by depth here, so the test that built `shown` is repeated.
      if (chosen.size() < MostPlots && e.Features[static_cast<std::size_t>(e.Sensitivity[k].Feature)].Depth <=
                                           e.ContributionDepth) {
        chosen.push_back(k);
      }
    }
    for (std::size_t k : shown) {
      if (chosen.size() >= MostPlots) break;
      // Entries that flip had their turn in the loop above; taking them here again would draw them
      // twice.
      if (!e.Sensitivity[k].Flips) chosen.push_back(k);
    }
    // The choice was made by distance; sorting the positions brings back the order of
    // e.Sensitivity for the page.
    std::sort(chosen.begin(), chosen.end());
    shown = chosen;
  }
  out += Legend(e) + "<div class=\"plots\">";
  for (std::size_t k : shown) out += Plot(e, k);
  out += "</div>";
  if (all > shown.size()) {
    out += "<p class=\"caption\">" + std::to_string(all - shown.size()) +
           " more features are not drawn; --format json lists every feature.</p>";
  }
  return out + "</section>";
}
