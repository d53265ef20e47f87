// The panel's scores: every values file of the directory scored and added
// up in directory order, the average, and its exact fraction. Left in the
// calculator's state (engine/calculator_state.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/exact_score.h"
#include "platform/text_type.h"

// A values file with more bytes than the weights file needs, in which the
// calculator reads the first values: most likely one made with another
// weights file.
struct SurplusFile {
  Text File;
  std::int64_t Bytes = 0;  // after the values the weights file needs
};

// Every "*.VAL" entry of the current directory, in directory order, scored
// and added into Calc.ScoreTotals; the number of files into
// Calc.ValuesFileCount. The files are scored on up
// to ScoringThreadLimit threads, each on its own; a thread the system cannot
// start leaves its files to the others, down to the calling thread alone.
// The totals are then summed in directory order, so the result does not
// depend on the threads. The first failing file in directory order ends the
// program with its run-time error report. With `surplus`, the files with
// more bytes than the weights file needs are listed there in directory order.
void SumValuesFiles(std::vector<SurplusFile>* surplus = nullptr);

// Calc.ScoreTotals divided by Calc.ValuesFileCount (at least 1).
void AverageScoreTotals();

// The exact average score of option `option` (1 to OptionCount) over the
// values files summed by SumValuesFiles; not known where it does not fit
// the whole numbers, or before any file was summed.
ExactScore ExactAverage(int option);
