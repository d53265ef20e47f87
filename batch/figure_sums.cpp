#include "batch/figure_sums.h"

#include <cstddef>
#include <optional>

#include "engine/score_text.h"
#include "model/text.h"

const char* const RoundingNote =
    "The figures are rounded to two decimals and the totals are exact, so rounded parts may "
    "not add up to their total.";

namespace {

std::string Shown(double value) { return TrimLeft(ScoreText(value)); }

double ScoreOf(const std::vector<double>& scores, int option) {
  return option >= 1 && option <= static_cast<int>(scores.size()) ? scores[option - 1] : 0;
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

// Whether the shown parts add up to the shown total; figures that are not
// numbers are taken to agree.
struct SumCheck {
  WholeNumber Sum = 0;
  bool Comparable = true;

  void Add(const std::string& figure, int sign = 1) {
    const std::optional<WholeNumber> value = Hundredths(figure);
    if (!value) Comparable = false;
    else Sum += sign * *value;
  }
  bool Matches(const std::string& total) const {
    const std::optional<WholeNumber> value = Hundredths(total);
    return !Comparable || !value || *value == Sum;
  }
};

// The first option's figure less the second's, as shown, against the
// figure shown for the difference.
bool DifferenceAgrees(const std::string& first, const std::string& second,
                      const std::string& difference) {
  SumCheck check;
  check.Add(first);
  check.Add(second, -1);
  return check.Matches(difference);
}

// Whether, for one option, the shown parts of every listed feature add up
// to its shown figure and the top level to the shown score: one pass over
// the list in pre-order, each feature's children summed while it is open.
bool PartsAddUp(const std::vector<Contribution>& list, int option, const std::string& score) {
  struct Open {
    int Depth;
    std::string Figure;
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
    const std::string figure = Shown(ScoreOf(contribution.Scores, option));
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
  std::string out = feature + " gives " + first + " " + Shown(separation.Lead) +
                    " points more than " + second;
  if (separation.OthersExist) {
    const std::string margin = Shown(explanation.Margin);
    if (separation.Others < 0) {
      out += "; the other features give back " + Shown(-separation.Others) + ", leaving " + margin;
    } else if (separation.Others > 0) {
      out += "; the other features add " + Shown(separation.Others) + ", making " + margin;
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
    if (!PartsAddUp(list, entry.Option, TrimLeft(ScoreText(entry.Score, entry.Exact)))) return false;
  }
  if (ranking.size() < 2) return true;
  const int first = ranking[0].Option, second = ranking[1].Option;
  if (leads) {
    for (const Contribution& contribution : list) {
      if (!DifferenceAgrees(Shown(ScoreOf(contribution.Scores, first)),
                            Shown(ScoreOf(contribution.Scores, second)),
                            Shown(ScoreOf(contribution.Scores, first) -
                                  ScoreOf(contribution.Scores, second)))) {
        return false;
      }
    }
    if (!DifferenceAgrees(TrimLeft(ScoreText(ranking[0].Score, ranking[0].Exact)),
                          TrimLeft(ScoreText(ranking[1].Score, ranking[1].Exact)),
                          Shown(explanation.Margin))) {
      return false;
    }
  }
  const Separation separation = SeparationOf(explanation);
  if (separation.Known && separation.Lead > 0 && separation.OthersExist && separation.Others != 0) {
    SumCheck check;
    check.Add(Shown(separation.Lead));
    check.Add(Shown(separation.Others));
    if (!check.Matches(Shown(explanation.Margin))) return false;
  }
  return true;
}
