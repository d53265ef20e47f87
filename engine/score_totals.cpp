/*
 * Scores the values files on several threads, then adds the results on the calling thread. A
 * thread writes only to the result slot of the index it took, so the slots need no lock; two
 * atomics hand out the indexes and hold the lowest failed one. Plan must be ready before
 * SumValuesFiles, whose sums and file count in Calc feed both AverageScoreTotals and ExactAverage.
 */
#include "engine/score_totals.h"

#include <algorithm>
#include <atomic>

#include "engine/calculator_state.h"
#include "engine/scoring.h"
#include "engine/work_sharing.h"
#include "platform/run_error.h"

namespace {

struct FileResult {
  ScoreArray Scores;
  ExactWhole Exact[MaxOptions];
  FileFailure Failure;
  std::int64_t SurplusBytes = 0;
};

// Scores files taken in order from a shared counter; once a file has
// failed, files after it are no longer read.
void ScoreFiles(const std::vector<Text>& names, std::vector<FileResult>& results,
                std::atomic<std::size_t>& next, std::atomic<std::size_t>& firstFailure) {
  ScoringScratch scratch;
  for (;;) {
    const std::size_t index = next.fetch_add(1);
    // Indexes are handed out in rising order, so the files before a failed one are already taken
    // and still get finished; stopping here cannot hide an earlier failure.
    if (index >= names.size() || index > firstFailure.load()) return;
    FileResult& result = results[index];
    result.Failure = ReadValuesFile(names[index], Plan, scratch);
    if (result.Failure.Code != 0) {
      std::size_t seen = firstFailure.load();
      // Keeps the minimum: a failed exchange reloads seen, so if 6 is stored and file 3 fails, 3
      // replaces it, while a later failure of 5 changes nothing.
      while (index < seen && !firstFailure.compare_exchange_weak(seen, index)) {
      }
      continue;
    }
    result.SurplusBytes = scratch.SurplusBytes;
    if (!Plan.TreePresent) continue;
    result.Scores = ScoreChain(Plan, scratch.Values.data(), scratch);
    // The thread's next file overwrites the scratch, so its exact scores are copied out now.
    std::copy(scratch.Exact, scratch.Exact + MaxOptions, result.Exact);
  }
}

// What every scoring thread shares.
struct ScoringJob {
  const std::vector<Text>* Names;
  std::vector<FileResult>* Results;
  std::atomic<std::size_t> Next{0};
  std::atomic<std::size_t> FirstFailure;
};

void ScoreJobFiles(void* job) {
  ScoringJob& shared = *static_cast<ScoringJob*>(job);
  ScoreFiles(*shared.Names, *shared.Results, shared.Next, shared.FirstFailure);
}

}  // namespace

// Helpers that cannot be started leave their share to the others: the files
// are taken from a shared counter, and this thread takes them too.
void SumValuesFiles(std::vector<SurplusFile>* surplus) {
  const int options = Plan.OptionCount;
  for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = 0;
  for (ExactWhole& total : Calc.ExactTotals) total = ExactWhole{};
  Calc.ValuesFileCount = 0;
  const std::vector<Text> names = ValuesFileNames();
  std::vector<FileResult> results(names.size());
  ScoringJob job;
  job.Names = &names;
  job.Results = &results;
  // One past the last index means no failure yet.
  job.FirstFailure = names.size();
  OnThreads(ThreadsFor(names.size()), ScoreJobFiles, &job);
  for (std::size_t index = 0; index < names.size(); ++index) {
    ++Calc.ValuesFileCount;
    Calc.Files.ValuesFileName = names[index];
    const FileResult& result = results[index];
    // Skipped files also have Code 0, but they come after a failed one, so the loop ends here
    // before adding them.
    if (result.Failure.Code != 0) RunError(result.Failure.Code, result.Failure.Place);
    if (surplus != nullptr && result.SurplusBytes > 0) {
      surplus->push_back({names[index], result.SurplusBytes});
    }
    if (!Plan.TreePresent) continue;
    for (int i = 1; i <= options; ++i) {
      Calc.ScoreTotals[i] = result.Scores[i] + Calc.ScoreTotals[i];
      Calc.ExactTotals[i - 1] = Calc.ExactTotals[i - 1] + result.Exact[i - 1];
    }
  }
}

void AverageScoreTotals() {
  for (int i = 1; i <= Plan.OptionCount; ++i) {
    Calc.ScoreTotals[i] = Calc.ScoreTotals[i] / static_cast<double>(Calc.ValuesFileCount);
  }
}

ExactScore ExactAverage(int option) {
  if (option < 1 || option > MaxOptions || Calc.ValuesFileCount < 1) return {};
  if (!Plan.TreePresent) return {true, 0, 1};
  const ExactWhole& total = Calc.ExactTotals[option - 1];
  // Totals count units of 1 / 100^Depths, so two files at Depths 1 give 200.
  const ExactWhole denominator =
      ExactWhole{true, Calc.ValuesFileCount} * PowerOfHundred(Plan.Depths);
  if (!total.Known || !denominator.Known) return {};
  return {true, total.Value, denominator.Value};
}
