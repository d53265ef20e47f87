/*
 * Orders options by score with a selection sort, and finds the top option alone with a single
 * scan. RankOptions works on copies of the totals and settles before sorting whether exact
 * numerators or reals are compared. RankWinner and RankScores use the same strict comparison from
 * the front, so on the same figures they agree with the sort even on ties.
 */
#include "engine/ranking.h"

#include <utility>


// A null pointer counts as not known, so callers fall back to the reals.
bool AllKnown(const ExactWhole* exact, int count) {
  if (exact == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    if (!exact[i].Known) return false;
  }
  return true;
}

RankedScores RankOptions(const ScoringPlan& plan, const PanelTotals& totals) {
  const int count = plan.OptionCount;
  RankedScores ranked;
  // The exact averages share one denominator, so their numerators, the
  // exact totals, compare as the averages do.
  ExactWhole exact[MaxOptions];
  bool useExact = count > 0;
  for (int k = 1; k <= count; ++k) {
    ranked.Order[k] = static_cast<std::int16_t>(k);
    ranked.Scores[k] = totals.Scores[k];
    exact[k - 1] = totals.Exact[k - 1];
    useExact = useExact && ExactAverage(plan, totals, k).Known;
  }
  auto greater = [&](int j, int b) {
    return useExact ? exact[j - 1].Value > exact[b - 1].Value : ranked.Scores[j] > ranked.Scores[b];
  };
  for (int i = 1; i < count; ++i) {
    int b = i;
    for (int j = i + 1; j <= count; ++j) {
      if (greater(j, b)) b = j;
    }
    // The swap can reverse equal scores: with 2, 2, 3 the first pass exchanges options 1 and 3,
    // giving the order 3, 2, 1.
    if (b != i) {
      std::swap(ranked.Scores[i], ranked.Scores[b]);
      std::swap(ranked.Order[i], ranked.Order[b]);
      // Later passes compare by position, so the numerators must move along with the scores.
      std::swap(exact[i - 1], exact[b - 1]);
    }
  }
  return ranked;
}

int RankWinner(const double* scores, int count, const ExactWhole* exact) {
  if (count <= 0) return 0;
  const bool useExact = AllKnown(exact, count);
  int best = 1;
  for (int j = 2; j <= count; ++j) {
    const bool greater = useExact ? exact[j - 1].Value > exact[best - 1].Value
                                  : scores[j - 1] > scores[best - 1];
    if (greater) best = j;
  }
  return best;
}

namespace {

template <typename Score>
void RankInOrder(const Score* scores, int count, int* order) {
  Score ranked[MaxOptions];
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

}  // namespace

void RankScores(const double* scores, int count, int* order) { RankInOrder(scores, count, order); }

void RankScores(const WholeNumber* scores, int count, int* order) { RankInOrder(scores, count, order); }
