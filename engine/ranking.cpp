#include "engine/ranking.h"

#include <utility>

#include "engine/calculator_state.h"

void RankOptions() {
  const int count = Loaded.OptionCount;
  for (int k = 1; k <= count; ++k) Calc.RankOrder[k] = static_cast<std::int16_t>(k);
  for (int i = 1; i < count; ++i) {
    double best = Calc.ScoreTotals[i];
    int b = i;
    for (int j = i + 1; j <= count; ++j) {
      if (Calc.ScoreTotals[j] > best) {
        best = Calc.ScoreTotals[j];
        b = j;
      }
    }
    if (b != i) {
      std::swap(Calc.ScoreTotals[i], Calc.ScoreTotals[b]);
      std::swap(Calc.RankOrder[i], Calc.RankOrder[b]);
    }
  }
}

int RankWinner(const double* scores, int count) {
  if (count <= 0) return 0;
  int best = 1;
  for (int j = 2; j <= count; ++j) {
    if (scores[j - 1] > scores[best - 1]) best = j;
  }
  return best;
}

void RankScores(const double* scores, int count, int* order) {
  double ranked[MaxOptions];
  for (int k = 0; k < count; ++k) {
    ranked[k] = scores[k];
    order[k] = k + 1;
  }
  for (int i = 0; i + 1 < count; ++i) {
    int b = i;
    for (int j = i + 1; j < count; ++j) {
      if (ranked[j] > ranked[b]) b = j;
    }
    if (b != i) {
      std::swap(ranked[i], ranked[b]);
      std::swap(order[i], order[b]);
    }
  }
}
