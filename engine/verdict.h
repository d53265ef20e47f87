// The verdict on a ranking, from figures the explanation has computed: the
// margin, the files' own winners, the winner with each file left out, the
// nearest weight and value changes that give another winner and the shares
// of first places in the samples.
//
// The rule, with W the winner:
// - "too close to call" where the first two are tied exactly, where
//   leaving out one file gives another winner, where fewer than half of
//   the files have W as their own winner, or where W comes first in fewer
//   than half of the samples of some model;
// - "clear" where none of these holds, no whole weight changed by at most
//   WeightLimit points (alone, or moved within its group) and no single
//   value gives another winner, and W comes first in at least ClearShare
//   of the samples of every model drawn;
// - "likely" otherwise.
// The contenders of a race too close to call are W and every option that
// wins with one file left out or with one weight changed by at most
// WeightLimit points, that is some file's own winner, or that comes first
// in at least ContenderShare of the samples of some model; in the
// ranking's order. The reasons are the two or three findings that decide
// the class, each with its figure.
#pragma once

#include "engine/explanation.h"

constexpr int WeightLimit = 10;
constexpr double ClearShare = 0.9;
constexpr double ContenderShare = 0.1;

PanelVerdict JudgeVerdict(const Explanation& explanation);

// The winner's share of first places under model entry `model` of
// Acceptability.
double WinnerShare(const Explanation& explanation, std::size_t model);
