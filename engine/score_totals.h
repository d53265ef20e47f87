// The panel's scores: every values file of the directory scored and added
// up in directory order, the average, and its exact fraction, into a
// record of the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/exact_score.h"
#include "engine/scoring.h"
#include "model/feature_tree.h"
#include "platform/run_status.h"
#include "platform/text_type.h"

// A values file with more bytes than the weights file needs, in which the
// calculator reads the first values: most likely one made with another
// weights file.
struct SurplusFile {
  Text File;
  std::int64_t Bytes = 0;  // after the values the weights file needs
};

// The scores of a panel's values files: per option the sum over the files,
// then (AverageScoreTotals) the average.
struct PanelTotals {
  ScoreArray Scores = {};  // option i at [i]
  // Wider than 16 bits so that the average stays right past 32767 files.
  std::int32_t ValuesFileCount = 0;
  // Per option, option 1 first: the sum of the files' exact scores in units
  // of 1 / 100^Depths of the scoring plan.
  ExactWhole Exact[MaxOptions] = {};
};

// The values files `names` (ListValuesFiles) of plan.Directory, in that
// order, scored and added into `totals`, which start from nothing; the
// number of files read into totals.ValuesFileCount. The files are scored on
// up to plan.ThreadLimit threads, each on its own; a thread the system
// cannot start leaves its files to the others, down to the calling thread
// alone. The totals are then summed in directory order, so the result does
// not depend on the threads. The first failing file in directory order
// stops the sum there, and its failure is the answer. With `surplus`, the
// files with more bytes than the weights file needs are listed there in
// directory order.
RunStatus SumValuesFiles(const ScoringPlan& plan, const std::vector<Text>& names, PanelTotals& totals,
                         std::vector<SurplusFile>* surplus = nullptr);

// The sums divided by totals.ValuesFileCount (at least 1).
void AverageScoreTotals(const ScoringPlan& plan, PanelTotals& totals);

// The exact average score of option `option` (1 to OptionCount) over the
// values files summed into `totals`; not known before any file was
// summed, or where any option's does not fit the whole numbers: then every
// option's score is shown and ranked by its real, so that a list is never
// part exact and part real.
ExactScore ExactAverage(const ScoringPlan& plan, const PanelTotals& totals, int option);
