// Puts the options in order of their averaged scores, best first.
#pragma once

// Selection sort with a strict comparison over Calc.ScoreTotals (entries 1
// to OptionCount); Calc.RankOrder names the option at each position, and
// the two tables are permuted together. Equal scores need not keep the order
// of their option numbers.
void RankOptions();
