#include "batch/figure_sums.h"

#include <cstddef>
#include <optional>

#include "engine/figure.h"
#include "model/text.h"

const char* const RoundingNote =
    "The figures are rounded to two decimals and the totals are exact, so rounded parts may "
    "not add up to their total.";

namespace {

const Figure Zero(0, {true, 0, 1});

std::string ShownText(const Figure& figure) { return FigureText(figure); }

Figure ScoreOf(const std::vector<Figure>& scores, int option) {
  return option >= 1 && option <= static_cast<int>(scores.size()) ? scores[option - 1] : Zero;
}

// A shown figure in hundredths; none for "inf", "nan" or more digits than
// the whole numbers hold.
std::optional<WholeNumber> Hundredths(const std::string& figure) {
  const bool negative = !figure.empty() && figure[0] == '-';
  const std::size_t point = figure.find('.');
  if (point == std::string::npos || figure.size() != point + 3 || figure.size() > 36) return {};
  WholeNumber value = 0;
  for (std::size_t k = negative ? 1 : 0; k < figure.size(); ++k) {
    if (k == point) continue;
    if (figure[k] < '0' || figure[k] > '9') return {};
    value = value * 10 + (figure[k] - '0');
  }
  return negative ? -value : value;
}

// A figure as shown, in hundredths: Hundredths(FigureText(figure)), taken
// straight from the rounded fraction where its text is short.
using Shown = std::optional<WholeNumber>;
Shown ShownHundredths(const Figure& figure) {
  constexpr WholeNumber Short = 1000000000000000000;  // 18 digits: far within the texts read
  WholeNumber hundredths = 0;
  if (!figure.Root && RoundedHundredths(figure.Exact, hundredths) && hundredths > -Short && hundredths < Short) {
    return hundredths;
  }
  return Hundredths(FigureText(figure));
}

// Whether the shown parts add up to the shown total; figures that are not
// numbers are taken to agree.
struct SumCheck {
  WholeNumber Sum = 0;
  bool Comparable = true;

  void Add(const Shown& value, int sign = 1) {
    if (!value) Comparable = false;
    else Sum += sign * *value;
  }
  bool Matches(const Shown& value) const { return !Comparable || !value || *value == Sum; }
};

// The first option's figure less the second's, as shown, against the
// figure shown for the difference.
bool DifferenceAgrees(const Shown& first, const Shown& second, const Shown& difference) {
  SumCheck check;
  check.Add(first);
  check.Add(second, -1);
  return check.Matches(difference);
}

// Whether, for one option, the shown parts of every listed feature add up
// to its shown figure and the top level to the shown score: one pass over
// the list in pre-order, each feature's children summed while it is open.
bool PartsAddUp(const std::vector<Contribution>& list, int option, const Shown& score) {
  struct Open {
    int Depth;
    Shown Figure;
    SumCheck Children;
    bool Any = false;
  };
  std::vector<Open> open;
  open.push_back({0, score, {}, false});  // the score, above the top level
  auto close = [&](int depth) {
    while (open.size() > 1 && open.back().Depth >= depth) {
      const Open done = std::move(open.back());
      open.pop_back();
      if (done.Any && !done.Children.Matches(done.Figure)) return false;
    }
    return true;
  };
  for (const Contribution& contribution : list) {
    if (!close(contribution.Depth)) return false;
    const Shown figure = ShownHundredths(ScoreOf(contribution.Scores, option));
    if (open.back().Depth == contribution.Depth - 1) {
      open.back().Children.Add(figure);
      open.back().Any = true;
    }
    open.push_back({contribution.Depth, figure, {}, false});
  }
  if (!close(1)) return false;
  return !open.front().Any || open.front().Children.Matches(open.front().Figure);
}

}  // namespace

Separation SeparationOf(const Explanation& explanation) {
  Separation separation;
  if (explanation.Separating.empty() || explanation.Ranking.size() < 2) return separation;
  const int first = explanation.Ranking[0].Option, second = explanation.Ranking[1].Option;
  int topLevel = 0;
  for (const Contribution& contribution : explanation.Contributions) {
    topLevel += contribution.Depth == 1;
    if (contribution.Path == explanation.Separating) {
      separation.Known = true;
      separation.Lead = ScoreOf(contribution.Scores, first) - ScoreOf(contribution.Scores, second);
    }
  }
  separation.Others = explanation.Margin - separation.Lead;
  separation.OthersExist = topLevel > 1;
  return separation;
}

std::string SeparationSentence(const Explanation& explanation, const Separation& separation,
                               const std::string& feature, const std::string& first,
                               const std::string& second) {
  std::string out = feature + " gives " + first + " " + ShownText(separation.Lead) +
                    " points more than " + second;
  if (separation.OthersExist) {
    const std::string margin = ShownText(explanation.Margin);
    if (Below(separation.Others, Zero)) {
      out += "; the other features give back " + ShownText(-separation.Others) + ", leaving " + margin;
    } else if (Below(Zero, separation.Others)) {
      out += "; the other features add " + ShownText(separation.Others) + ", making " + margin;
    } else {
      out += "; the other features even out";
    }
  }
  return out + ".";
}

bool RoundedPartsAddUp(const Explanation& explanation, bool leads) {
  const std::vector<RankingEntry>& ranking = explanation.Ranking;
  const std::vector<Contribution>& list = explanation.Contributions;
  for (const RankingEntry& entry : ranking) {
    if (!PartsAddUp(list, entry.Option, ShownHundredths(entry.Score))) return false;
  }
  if (ranking.size() < 2) return true;
  const int first = ranking[0].Option, second = ranking[1].Option;
  if (leads) {
    for (const Contribution& contribution : list) {
      if (!DifferenceAgrees(ShownHundredths(ScoreOf(contribution.Scores, first)),
                            ShownHundredths(ScoreOf(contribution.Scores, second)),
                            ShownHundredths(ScoreOf(contribution.Scores, first) -
                                            ScoreOf(contribution.Scores, second)))) {
        return false;
      }
    }
    if (!DifferenceAgrees(ShownHundredths(ranking[0].Score), ShownHundredths(ranking[1].Score),
                          ShownHundredths(explanation.Margin))) {
      return false;
    }
  }
  const Separation separation = SeparationOf(explanation);
  if (separation.Known && Below(Zero, separation.Lead) && separation.OthersExist &&
      (Below(Zero, separation.Others) || Below(separation.Others, Zero))) {
    SumCheck check;
    check.Add(ShownHundredths(separation.Lead));
    check.Add(ShownHundredths(separation.Others));
    if (!check.Matches(ShownHundredths(explanation.Margin))) return false;
  }
  return true;
}
