// Puts the options in order of their averaged scores, best first.
#pragma once

// Selection sort with a strict comparison over Calc.ScoreTotals (entries 1
// to OptionCount); Calc.RankOrder names the option at each position, and
// the two tables are permuted together. Equal scores need not keep the order
// of their option numbers.
void RankOptions();

// The option at rank position 1 as RankOptions orders `scores` (option
// order, `count` entries): the first option with the highest score. 0 when
// there is no option.
int RankWinner(const double* scores, int count);

// The order RankOptions gives `scores` (option order, `count` entries):
// order[k] is the option (from 1) at rank position k + 1.
void RankScores(const double* scores, int count, int* order);
