// The ranking drawn as bars split by the top-level features' contributions,
// with the files' scores as dots, in inline SVG.
#include "batch/ranking_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "batch/page_text.h"

namespace {

const char* const Palette[] = {"#4e79a7", "#f28e2b", "#59a14f", "#e15759", "#76b7b2",
                               "#edc948", "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac"};
constexpr std::size_t PaletteSize = sizeof Palette / sizeof Palette[0];
const char* const OtherColour = "#bab0ac";  // the tenth colour, unused when parts are merged

// One coloured part of the bars: a top-level feature, or all the features
// past the palette taken together.
struct Segment {
  // Already HTML, so Legend adds it without escaping it again.
  std::string LabelHtml;
  const char* Colour;
  std::vector<Figure> Scores;  // option order
};

// The pointers lead into explanation.Contributions, so they hold only while that list stands
// unchanged.
std::vector<const Contribution*> TopLevel(const Explanation& explanation) {
  std::vector<const Contribution*> top;
  for (const Contribution& contribution : explanation.Contributions) {
    if (contribution.Depth == 1) top.push_back(&contribution);
  }
  return top;
}

// Sizes count without their sign, so that a strongly negative feature keeps its colour too: scores
// of 20 and -30 give 30. A score that is not finite counts as 0.
double LargestShare(const Contribution& contribution) {
  double largest = 0;
  for (const Figure& score : contribution.Scores) largest = std::max(largest, std::fabs(Finite(score.Real)));
  return largest;
}

// The top-level features in their order, each with a colour of its own when
// they fit the palette; otherwise the nine largest keep theirs and the rest
// are drawn as one grey part.
std::vector<Segment> Segments(const Explanation& explanation) {
  const std::vector<const Contribution*> top = TopLevel(explanation);
  const std::size_t options = explanation.OptionNames.size();
  std::vector<bool> own(top.size(), true);
  if (top.size() > PaletteSize) {
    // Positions are sorted rather than the features themselves, because the parts are still
    // stacked in the features' own order. The sort is stable, so of two equal shares the earlier
    // feature comes first.
    std::vector<std::size_t> order(top.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return LargestShare(*top[a]) > LargestShare(*top[b]);
    });
    // With 12 features, places 9, 10 and 11 of the order lose their colour; nine parts and the
    // grey one remain.
    for (std::size_t k = PaletteSize - 1; k < order.size(); ++k) own[order[k]] = false;
  }
  std::vector<Segment> segments;
  Segment other{"", OtherColour, std::vector<Figure>(options, Figure(0, {true, 0, 1}))};
  std::size_t others = 0;
  for (std::size_t k = 0; k < top.size(); ++k) {
    std::vector<Figure> scores(options, Figure(0, {true, 0, 1}));
    // A contribution with fewer scores than there are options leaves the rest at 0.
    for (std::size_t o = 0; o < options && o < top[k]->Scores.size(); ++o) {
      const Figure& score = top[k]->Scores[o];
      // One infinite or NaN score would spoil the sums that place every later part of the bar.
      scores[o] = std::isfinite(score.Real) ? score : Figure(0);
    }
    if (own[k]) {
      const std::string label = KeptNameHtml(top[k]->Path.empty() ? Text() : top[k]->Path.back());
      // The colour is chosen by the number of parts so far, so a merged feature uses none up: if
      // the third is merged, the fourth takes the third colour. At most ten parts get here, which
      // keeps the index within the palette.
      segments.push_back({label, Palette[segments.size()], std::move(scores)});
    } else {
      // Merged parts are added with their signs, so 3 and -1 are drawn as one part of 2.
      for (std::size_t o = 0; o < options; ++o) other.Scores[o] = other.Scores[o] + scores[o];
      ++others;
    }
  }
  if (others > 0) {
    other.LabelHtml = std::to_string(others) + " other features";
    segments.push_back(std::move(other));
  }
  return segments;
}

// The common axis of every bar: whole steps of 1, 2 or 5 times a power of
// ten, from 0 (or below, for negative parts) to 100 (or beyond).
struct Axis {
  // These defaults are also the axis that ChartAxis falls back on when it cannot form a better
  // one.
  double Low = 0, High = 100, Step = 10;
  double Width = 440;  // drawing units, about one to a CSS pixel on A4
  // On an axis from 0 to 100 the value 50 lies at 220. A value that is not finite is placed as 0,
  // and High must be above Low.
  double X(double value) const { return (Finite(value) - Low) / (High - Low) * Width; }
};

// Finds the lowest and highest value to be drawn, then widens both to whole steps. For -12 to 100
// the range is 112 and the magnitude 10; a step of 10 would need 11.2 steps, so 20 is taken and
// the axis runs from -20 to 100.
Axis ChartAxis(const Explanation& explanation, const std::vector<Segment>& segments) {
  double low = 0, high = 100;
  auto include = [&](double value) {
    if (!std::isfinite(value)) return;
    low = std::min(low, value);
    high = std::max(high, value);
  };
  for (const RankingEntry& entry : explanation.Ranking) {
    include(entry.Score.Real);
    // The two sides are stacked apart, so a bar can reach past its score: parts of 60, 50 and -20
    // score 90 but reach 110, and the axis must hold that.
    double below = 0, above = 0;
    for (const Segment& segment : segments) {
      const double part = ScoreOf(segment.Scores, entry.Option).Real;
      (part < 0 ? below : above) += part;
    }
    include(below);
    include(above);
  }
  for (const FileExplanation& file : explanation.Files) {
    for (const Figure& score : file.Scores) include(score.Real);
  }
  Axis axis;
  const double range = high - low;
  // The difference of two finite ends can still overflow to infinity.
  if (!std::isfinite(range) || range <= 0) return axis;
  // A tenth of the range lies between this power of ten and the next, so the loop finds a step of
  // at most ten to the range by the factor 10 at the latest.
  const double magnitude = std::pow(10, std::floor(std::log10(range / 10)));
  axis.Step = magnitude;
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    axis.Step = factor * magnitude;
    if (range / axis.Step <= 10) break;
  }
  axis.Low = std::floor(low / axis.Step) * axis.Step;
  axis.High = std::ceil(high / axis.Step) * axis.Step;
  // Written as a negation so that a NaN end also brings back the default axis.
  if (!(axis.High > axis.Low)) axis = Axis();
  return axis;
}

std::string TickLines(const Axis& axis, double height) {
  std::string out;
  // Each tick is reckoned from k, so rounding errors do not add up. The half step of slack keeps
  // the last tick when its sum lands a hair above High, without letting in another.
  for (int k = 0; axis.Low + k * axis.Step <= axis.High + axis.Step / 2; ++k) {
    const double value = axis.Low + k * axis.Step;
    // Rounding may leave the tick at 0 slightly off it, so the tick within half a step of 0 is
    // taken as the zero line.
    const bool zero = std::fabs(value) < axis.Step / 2;
    out += "<line class=\"" + std::string(zero ? "zero" : "grid") + "\" x1=\"" +
           Fixed(axis.X(value), 1) + "\" x2=\"" + Fixed(axis.X(value), 1) + "\" y1=\"0\" y2=\"" +
           Fixed(height, 0) + "\"/>";
  }
  return out;
}

std::string AxisSvg(const Axis& axis) {
  // The view leaves 10 units on either side of the 440 of the axis, so labels at the ends have
  // room. BarSvg uses the same view, which keeps the numbers above their grid lines.
  std::string out = "<svg class=\"axis\" viewBox=\"-10 0 460 16\" aria-hidden=\"true\">";
  for (int k = 0; axis.Low + k * axis.Step <= axis.High + axis.Step / 2; ++k) {
    const double value = axis.Low + k * axis.Step;
    // A tiny negative value would otherwise be printed as "-0".
    const double shown = std::fabs(value) < axis.Step / 2 ? 0 : value;
    const int decimals = axis.Step < 1 ? static_cast<int>(std::ceil(-std::log10(axis.Step))) : 0;
    out += "<text x=\"" + Fixed(axis.X(value), 1) + "\" y=\"12\">" + Fixed(shown, decimals) +
           "</text>";
  }
  return out + "</svg>";
}

std::string Rect(double x, double width, double y, double height, const std::string& attributes,
                 const std::string& titleHtml) {
  // The title and the attributes go in as they stand, so the caller escapes them. The width is
  // held at 0 or more, since SVG allows no negative one.
  return "<rect x=\"" + Fixed(x, 2) + "\" y=\"" + Fixed(y, 1) + "\" width=\"" +
         Fixed(std::max(width, 0.0), 2) + "\" height=\"" + Fixed(height, 1) + "\" " + attributes +
         "><title>" + titleHtml + "</title></rect>";
}

// The option's bar, its parts stacked from 0 (parts below 0 to the left,
// drawn lighter), and below it the scores of the single files as dots on a
// line from the lowest to the highest.
std::string BarSvg(const Explanation& explanation, const std::vector<Segment>& segments,
                   const Axis& axis, const RankingEntry& entry) {
  // Equals the height of the view below: the bar takes 4 to 21, and the dots are centred on 29.
  const double height = 36;
  std::string out = "<svg class=\"bar\" viewBox=\"-10 0 460 36\" role=\"img\" aria-label=\"" +
                    OptionText(explanation, entry.Option) + ": " + ScoreHtml(entry) + "\">";
  out += TickLines(axis, height);
  // Each side has its own running end. Parts of 30, -10 and 20 are drawn from 0 to 30, from -10 to
  // 0 and from 30 to 50.
  double above = 0, below = 0;
  for (const Segment& segment : segments) {
    const Figure figure = ScoreOf(segment.Scores, entry.Option);
    const double part = figure.Real;
    if (part == 0) continue;
    const std::string title = segment.LabelHtml + ": " + Number(figure);
    if (part > 0) {
      out += Rect(axis.X(above), axis.X(above + part) - axis.X(above), 4, 17,
                  "fill=\"" + std::string(segment.Colour) + "\"", title);
      above += part;
    } else {
      // A rectangle grows to the right, so a part below 0 starts at its far end, below + part.
      out += Rect(axis.X(below + part), axis.X(below) - axis.X(below + part), 4, 17,
                  "fill=\"" + std::string(segment.Colour) + "\" fill-opacity=\"0.45\" stroke=\"" +
                      segment.Colour + "\"",
                  title);
      below += part;
    }
  }
  // Without top-level contributions the bar is one plain piece between 0 and the score; a score of
  // -5 spans -5 to 0.
  if (segments.empty() && std::isfinite(entry.Score.Real)) {
    const double from = std::min(0.0, entry.Score.Real), to = std::max(0.0, entry.Score.Real);
    out += Rect(axis.X(from), axis.X(to) - axis.X(from), 4, 17, "fill=\"#7a8899\"",
                ScoreHtml(entry));
  }
  // The limits start crossed, so when no file has a finite score the test below fails and no line
  // is drawn.
  double lowest = INFINITY, highest = -INFINITY;
  std::string dots;
  for (const FileExplanation& file : explanation.Files) {
    const Figure figure = ScoreOf(file.Scores, entry.Option);
    const double score = figure.Real;
    if (!std::isfinite(score)) continue;
    lowest = std::min(lowest, score);
    highest = std::max(highest, score);
    dots += "<circle class=\"dot\" cx=\"" + Fixed(axis.X(score), 2) + "\" cy=\"29\" r=\"3.4\"><title>" +
            PlainHtml(file.File) + ": " + Number(figure) + "</title></circle>";
  }
  if (lowest <= highest) {
    out += "<line class=\"range\" x1=\"" + Fixed(axis.X(lowest), 2) + "\" x2=\"" +
           Fixed(axis.X(highest), 2) + "\" y1=\"29\" y2=\"29\"/>";
  }
  // The dots come last because SVG paints in order, and the line would otherwise cross over them.
  return out + dots + "</svg>";
}

std::string Swatch(const char* colour) {
  return std::string("<svg class=\"swatch\" viewBox=\"0 0 12 12\" aria-hidden=\"true\"><rect "
                     "width=\"12\" height=\"12\" rx=\"2\" fill=\"") +
         colour + "\"/></svg>";
}

std::string Legend(const std::vector<Segment>& segments) {
  std::string out = "<ul class=\"legend\">";
  for (const Segment& segment : segments) {
    out += "<li>" + Swatch(segment.Colour) + segment.LabelHtml + "</li>";
  }
  // This entry explains the dots and their line, and is written even when there are no coloured
  // parts.
  out +=
      "<li><svg class=\"swatch\" viewBox=\"0 0 24 12\" aria-hidden=\"true\"><line class=\"range\" "
      "x1=\"2\" x2=\"22\" y1=\"6\" y2=\"6\"/><circle class=\"dot\" cx=\"8\" cy=\"6\" r=\"3.6\"/>"
      "<circle class=\"dot\" cx=\"17\" cy=\"6\" r=\"3.6\"/></svg>one values file's score</li>";
  return out + "</ul>";
}

}  // namespace

std::string RankingSection(const Explanation& explanation) {
  std::string out = "<section class=\"ranking\"><h2>Ranking</h2>";
  if (explanation.Ranking.empty()) return out + "<p class=\"none\">There are no options to rank.</p></section>";
  // Parts and axis are made once for all the rows, so a feature has the same colour in each bar
  // and the lengths can be compared.
  const std::vector<Segment> segments = Segments(explanation);
  const Axis axis = ChartAxis(explanation, segments);
  out += "<table class=\"chart\"><thead><tr><th class=\"rank\">#</th><th>Option</th>"
         "<th class=\"plot\">" + AxisSvg(axis) + "</th><th class=\"num\">Score</th></tr></thead><tbody>";
  for (const RankingEntry& entry : explanation.Ranking) {
    out += "<tr" + std::string(entry.Rank == 1 ? " class=\"first\"" : "") + "><td class=\"rank\">" +
           std::to_string(entry.Rank) + "</td><td class=\"name\">" + OptionHtml(explanation, entry.Option) +
           "</td><td class=\"plot\">" + BarSvg(explanation, segments, axis, entry) +
           "</td><td class=\"num score\">" + ScoreHtml(entry) + "</td></tr>";
  }
  out += "</tbody></table>";
  if (!segments.empty()) {
    // One part below 0 in any option is enough for the longer caption, as the caption speaks for
    // the whole table.
    bool negative = false;
    for (const Segment& segment : segments) {
      for (const Figure& part : segment.Scores) negative = negative || part.Real < 0;
    }
    out += negative
               ? "<p class=\"caption\">Each bar is split by the top-level features' contributions to "
                 "the option's averaged score. Parts below 0 are drawn lighter, left of 0; where a bar "
                 "has them, it reaches past the score to the sum of the parts above 0, and the score is "
                 "that sum less the lighter parts.</p>"
               : "<p class=\"caption\">Each bar is the option's averaged score, split by the top-level "
                 "features' contributions.</p>";
  }
  return out + Legend(segments) + "</section>";
}
