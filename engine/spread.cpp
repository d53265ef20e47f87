// How far the files agree: the spread of their scores, and the winner with
// each file left out.
#include <algorithm>
#include <cmath>

#include "engine/analysis.h"
#include "engine/score_lines.h"

std::vector<OptionSpread> Spread(const Panel& panel, const std::vector<double>& averages) {
  std::vector<OptionSpread> spread;
  const double files = static_cast<double>(panel.Names.size());
  for (std::size_t i = 0; i < averages.size(); ++i) {
    OptionSpread option;
    option.Option = static_cast<int>(i) + 1;
    option.Mean = averages[i];
    option.Min = option.Max = panel.FileScores.front().Entries[i];
    double squares = 0;
    for (const ScoreArray& scores : panel.FileScores) {
      const double score = scores.Entries[i];
      option.Min = std::min(option.Min, score);
      option.Max = std::max(option.Max, score);
      squares += (score - option.Mean) * (score - option.Mean);
    }
    option.StandardDeviation = std::sqrt(squares / files);
    spread.push_back(option);
  }
  return spread;
}

std::vector<LeaveOneOut> LeftOut(const Panel& panel) {
  std::vector<LeaveOneOut> left;
  if (panel.Names.size() < 2) return left;
  for (std::size_t out = 0; out < panel.Names.size(); ++out) {
    std::vector<ScoreArray> others = panel.FileScores;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(out));
    left.push_back({panel.Names[out], EngineWinner(others)});
  }
  return left;
}
