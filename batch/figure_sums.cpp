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

bool ChildrenAddUp(const Explanation& explanation, std::size_t parent, int option) {
  const std::vector<Contribution>& list = explanation.Contributions;
  const int depth = list[parent].Depth;
  SumCheck check;
  bool any = false;
  for (std::size_t k = parent + 1; k < list.size() && list[k].Depth > depth; ++k) {
    if (list[k].Depth != depth + 1) continue;
    check.Add(Shown(ScoreOf(list[k].Scores, option)));
    any = true;
  }
  return !any || check.Matches(Shown(ScoreOf(list[parent].Scores, option)));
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
    SumCheck top;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (list[k].Depth == 1) top.Add(Shown(ScoreOf(list[k].Scores, entry.Option)));
      if (!ChildrenAddUp(explanation, k, entry.Option)) return false;
    }
    if (!list.empty() && !top.Matches(TrimLeft(ScoreText(entry.Score, entry.Exact)))) return false;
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
  if (separation.Known && separation.OthersExist && separation.Others != 0) {
    SumCheck check;
    check.Add(Shown(separation.Lead));
    check.Add(Shown(separation.Others));
    if (!check.Matches(Shown(explanation.Margin))) return false;
  }
  return true;
}
