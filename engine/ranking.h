// Puts the options in order of their averaged scores, best first.
#pragma once

#include "engine/exact_score.h"

// Selection sort with a strict comparison over Calc.ScoreTotals (entries 1
// to OptionCount); Calc.RankOrder names the option at each position, and
// the two tables are permuted together. Where every option's exact average
// is known (ExactAverage), the sort compares those fractions, the very
// numbers whose digits the report shows, so that an exact tie keeps the
// scan's rule and the list never stands out of the order of its own
// figures; elsewhere it compares the reals. Equal scores need not keep the
// order of their option numbers.
void RankOptions();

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
