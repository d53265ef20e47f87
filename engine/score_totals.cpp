/*
 * Scores the values files on several threads, then adds the results up on the calling thread.
 * Workers share two atomic counters and write each file's result to its own slot, which the
 * summing loop reads once OnThreads has returned. AverageScoreTotals then overwrites the real sums
 * with averages, so it must run once per summation; ExactAverage reads the untouched exact sums
 * and can be called before or after it.
 */
#include "engine/score_totals.h"

#include <algorithm>
#include <atomic>

#include "engine/scoring.h"
#include "engine/work_sharing.h"

namespace {

struct FileResult {
  ScoreArray Scores;
  ExactWhole Exact[MaxOptions];
  FileFailure Failure;
  std::int64_t SurplusBytes = 0;
};

// Scores files taken in order from a shared counter; once a file has
// failed, files after it are no longer read.
void ScoreFiles(const ScoringPlan& plan, const std::vector<Text>& names, std::vector<FileResult>& results,
                std::atomic<std::size_t>& next, std::atomic<std::size_t>& firstFailure) {
  ScoringScratch scratch;
  for (;;) {
    const std::size_t index = next.fetch_add(1);
    // Files before a known failure are still read, because one of them may fail too and would then
    // be the one to report.
    if (index >= names.size() || index > firstFailure.load()) return;
    FileResult& result = results[index];
    result.Failure = ReadValuesFile(names[index], plan, scratch);
    if (result.Failure.Code != 0) {
      std::size_t seen = firstFailure.load();
      // Lowers firstFailure to the smallest failing index; a failed exchange reloads seen. If file
      // 5 fails and then file 3, 3 replaces 5; in the other order 3 stays.
      while (index < seen && !firstFailure.compare_exchange_weak(seen, index)) {
      }
      continue;
    }
    result.SurplusBytes = scratch.SurplusBytes;
    if (!plan.TreePresent) continue;
    result.Scores = ScoreChain(plan, scratch.Values.data(), scratch);
    std::copy(scratch.Exact, scratch.Exact + MaxOptions, result.Exact);
  }
}

}  // namespace

// Helpers that cannot be started leave their share to the others: the files
// are taken from a shared counter, and this thread takes them too.
RunStatus SumValuesFiles(const ScoringPlan& plan, const std::vector<Text>& names, PanelTotals& totals,
                         std::vector<SurplusFile>* surplus) {
  const int options = plan.OptionCount;
  totals = PanelTotals{};
  std::vector<FileResult> results(names.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> firstFailure{names.size()};
  OnThreads(ThreadsFor(plan.ThreadLimit, names.size()),
            [&] { ScoreFiles(plan, names, results, next, firstFailure); });
  for (std::size_t index = 0; index < names.size(); ++index) {
    ++totals.ValuesFileCount;
    const FileResult& result = results[index];
    // Slots after the first failure may never have been filled, and returning here keeps them out
    // of the sum.
    if (Failed(result.Failure)) return result.Failure;
    if (surplus != nullptr && result.SurplusBytes > 0) {
      surplus->push_back({names[index], result.SurplusBytes});
    }
    if (!plan.TreePresent) continue;
    for (int i = 1; i <= options; ++i) {
      // Rounding depends on the order of additions, so the reals are added here by index and not
      // by the workers as they finish. EngineWinner adds in the same way.
      totals.Scores[i] = result.Scores[i] + totals.Scores[i];
      totals.Exact[i - 1] = totals.Exact[i - 1] + result.Exact[i - 1];
    }
  }
  return {};
}

void AverageScoreTotals(const ScoringPlan& plan, PanelTotals& totals) {
  for (int i = 1; i <= plan.OptionCount; ++i) {
    totals.Scores[i] = totals.Scores[i] / static_cast<double>(totals.ValuesFileCount);
  }
}

ExactScore ExactAverage(const ScoringPlan& plan, const PanelTotals& totals, int option) {
  if (option < 1 || option > plan.OptionCount || totals.ValuesFileCount < 1) return {};
  if (!plan.TreePresent) return {true, 0, 1};
  // The file count goes into the denominator instead of dividing the sum: two files at Depths 1
  // with an exact sum of 15305 give 15305/200, which is 76.525.
  const ExactWhole denominator = ExactWhole{true, totals.ValuesFileCount} * PowerOfHundred(plan.Depths);
  for (int i = 0; i < plan.OptionCount; ++i) {
    if (!totals.Exact[i].Known) return {};
  }
  if (!denominator.Known) return {};
  return {true, totals.Exact[option - 1].Value, denominator.Value};
}
