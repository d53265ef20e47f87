// Puts the options in order of their averaged scores, best first.
#pragma once

#include <cstdint>

#include "engine/exact_score.h"
#include "engine/score_totals.h"
#include "engine/scoring.h"
#include "model/feature_tree.h"

// Nine option numbers, one per rank position; position k is [k], k from 1.
struct RankTable {
  std::int16_t Entries[MaxOptions];
  std::int16_t& operator[](int position) { return Entries[position - 1]; }
  std::int16_t operator[](int position) const { return Entries[position - 1]; }
};

// The options in rank order, best first: the option at each position and
// its averaged score.
struct RankedScores {
  RankTable Order = {};
  ScoreArray Scores = {};  // the score of the option at position k at [k]
};

// Selection sort with a strict comparison over the averaged totals.Scores
// (entries 1 to plan.OptionCount), which it leaves as they are: the order
// and the scores in that order come back as their own record. Where every option's exact average
// is known (ExactAverage), the sort compares those fractions, the very
// numbers whose digits the report shows, so that an exact tie keeps the
// scan's rule and the list never stands out of the order of its own
// figures; elsewhere it compares the reals. Equal scores need not keep the
// order of their option numbers.
RankedScores RankOptions(const ScoringPlan& plan, const PanelTotals& totals);

// The option at rank position 1 as RankOptions orders `scores` (option
// order, `count` entries): the first option with the highest score. Where
// `exact` is given and every entry of it is known, its entries (the same
// scores as numerators over one positive denominator) are compared instead.
// 0 when there is no option.
int RankWinner(const double* scores, int count, const ExactWhole* exact = nullptr);

// Every one of the `count` numerators is known.
bool AllKnown(const ExactWhole* exact, int count);

// The order RankOptions gives `scores` (option order, `count` entries):
// order[k] is the option (from 1) at rank position k + 1.
void RankScores(const double* scores, int count, int* order);
// The same order of numerators over one positive denominator.
void RankScores(const WholeNumber* scores, int count, int* order);
