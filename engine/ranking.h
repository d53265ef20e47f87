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
