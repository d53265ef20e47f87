// The calculator's program-wide state: one instance per run.
#pragma once

#include <cstdint>

#include "engine/exact_score.h"
#include "model/feature_tree.h"
#include "model/weights_file.h"

// Nine option numbers, one per rank position; position k is [k], k from 1.
struct RankTable {
  std::int16_t Entries[MaxOptions];
  std::int16_t& operator[](int position) { return Entries[position - 1]; }
  std::int16_t operator[](int position) const { return Entries[position - 1]; }
};

struct CalculatorState {
  Workspace Files;       // weights-file name, values-file name, option names
  ScoreArray ScoreTotals;  // per option: the sum over the values files, then the average
  // Wider than 16 bits so that the average stays right past 32767 files.
  std::int32_t ValuesFileCount;
  RankTable RankOrder;   // the option at each rank position
  // Per option, option 1 first and not reordered by the ranking: the sum of
  // the files' exact scores in units of 1 / 100^Depths of the scoring plan.
  ExactWhole ExactTotals[MaxOptions];
};

extern CalculatorState Calc;

// The state of a fresh run, the scoring plan of an earlier tree included.
void ResetCalculatorState();
