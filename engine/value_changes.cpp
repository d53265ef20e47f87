// The smallest changes of one value (one file, one leaf, one option) that
// change the winner.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "engine/analysis.h"
#include "engine/score_lines.h"
#include "engine/values_check.h"
#include "engine/work_sharing.h"
#include "platform/run_error.h"

namespace {

// One file scored again with one value changed, the panel ranked by the
// engine.
int RescoreWithValue(const Analysis& analysis, std::size_t file, std::size_t cell,
                     std::int64_t value) {
  ScoringScratch scratch;
  MustReadValues(analysis.Files.Names[file], Plan, scratch);
  scratch.Values[cell] = static_cast<std::int16_t>(value);
  std::vector<ScoreArray> scores = analysis.Files.FileScores;
  scores[file] = ScoreChain(Plan, scratch.Values.data(), scratch);
  return EngineWinner(scores);
}

// A value that might change the winner when moved far enough.
struct ValueCandidate {
  double Least;       // no smaller change can do it
  std::size_t Cell;   // leaf x options + option - 1
  std::size_t Feature;
  int Direction;      // the value has to rise (1) or fall (-1)
  double Unit;        // the option's averaged score moves this much per unit
  double Tolerance;
  // The value in the file that leaves the most room in that direction
  // (within 0 to 100), and the first file that holds it; -1 for none.
  std::int16_t Value = -1;
  std::int32_t File = -1;
};

// The values of the candidates' cells that leave the most room, in one pass
// over the files; the first file in directory order on a tie. The files
// are read side by side on threads, and each is looked at in its turn, in
// directory order.
struct RoomJob {
  const Analysis* Of = nullptr;
  std::vector<ValueCandidate>* Candidates = nullptr;
  std::atomic<std::size_t> Next{0};
  std::atomic<std::size_t> FirstFailure{0};
  std::vector<FileFailure> Failures;  // per file
  std::mutex TurnLock;
  std::condition_variable TurnTaken;
  std::size_t Turn = 0;
};

void LookAtFilesForRoom(void* shared) {
  RoomJob& job = *static_cast<RoomJob*>(shared);
  const std::vector<std::string>& names = job.Of->Files.Names;
  ScoringScratch scratch;
  for (;;) {
    const std::size_t f = job.Next.fetch_add(1);
    if (f >= names.size() || f > job.FirstFailure.load()) break;
    const FileFailure failure = ReadValuesFile(names[f], Plan, scratch);
    if (failure.Code != 0) {
      job.Failures[f] = failure;
      std::size_t seen = job.FirstFailure.load();
      while (f < seen && !job.FirstFailure.compare_exchange_weak(seen, f)) {
      }
    }
    std::unique_lock<std::mutex> turn(job.TurnLock);
    job.TurnTaken.wait(turn, [&] { return job.Turn == f; });
    if (f < job.FirstFailure.load()) {
      for (ValueCandidate& candidate : *job.Candidates) {
        const std::int16_t value = scratch.Values[candidate.Cell];
        if (value < 0 || value > 100) continue;
        const bool roomier = candidate.File < 0 || (candidate.Direction > 0 ? value < candidate.Value
                                                                            : value > candidate.Value);
        if (roomier) {
          candidate.Value = value;
          candidate.File = static_cast<std::int32_t>(f);
        }
      }
    }
    ++job.Turn;
    turn.unlock();
    job.TurnTaken.notify_all();
  }
}

void FindRoomiestValues(const Analysis& analysis, std::vector<ValueCandidate>& candidates) {
  const std::size_t count = analysis.Files.Names.size();
  RoomJob job;
  job.Of = &analysis;
  job.Candidates = &candidates;
  job.FirstFailure = count;
  job.Failures.assign(count, FileFailure{});
  OnThreads(ThreadsFor(count), LookAtFilesForRoom, &job);
  const std::size_t failed = job.FirstFailure.load();
  if (failed < count) RunError(job.Failures[failed].Code, job.Failures[failed].Place);
}

// The leaves whose values might change the winner, found on threads in
// chunks of features; the chunks are then joined in the features' order.
struct CandidateJob {
  const Analysis* Of = nullptr;
  double RunnerUp = 0;  // the best score but the winner's
  std::vector<std::vector<ValueCandidate>> Chunks;
  std::atomic<std::size_t> NextChunk{0};
  std::mutex ToleranceLock;
  double Tolerance = 0;
};

void FindCandidates(void* shared) {
  CandidateJob& job = *static_cast<CandidateJob*>(shared);
  const Analysis& analysis = *job.Of;
  const int options = Plan.OptionCount;
  const double files = static_cast<double>(analysis.Files.Names.size());
  const double* averages = analysis.Averages.data();
  const int winner = analysis.Winner;
  double largestTolerance = 0;
  for (;;) {
    const std::size_t chunk = job.NextChunk.fetch_add(1);
    if (chunk >= job.Chunks.size()) break;
    std::vector<ValueCandidate>& candidates = job.Chunks[chunk];
    const std::size_t end = std::min(analysis.Features.size(), (chunk + 1) * WeightChunk);
    for (std::size_t f = chunk * WeightChunk; f < end; ++f) {
      const Feature& feature = analysis.Features[f];
      if (feature.Leaf < 0) continue;
      const double unit = feature.Weight * analysis.Reach[f] / 100 / files;
      if (unit == 0) continue;
      const double tolerance = RoundingBound(
          analysis.Operations, analysis.Magnitude + 101 * std::fabs(unit) * files);
      largestTolerance = std::max(largestTolerance, tolerance);
      for (int o = 1; o <= options; ++o) {
        const double gap = o == winner ? averages[o - 1] - job.RunnerUp
                                       : averages[winner - 1] - averages[o - 1];
        // Any smaller change leaves the line farther from a tie than its
        // rounding can reach.
        const double least = std::max(0.0, std::floor((gap - 2 * tolerance) / std::fabs(unit)));
        if (least > 100) continue;
        const int direction = (o == winner) == (unit > 0) ? -1 : 1;
        candidates.push_back({least, static_cast<std::size_t>(feature.Leaf) * options + (o - 1),
                              f, direction, unit, tolerance});
      }
    }
  }
  std::lock_guard<std::mutex> hold(job.ToleranceLock);
  job.Tolerance = std::max(job.Tolerance, largestTolerance);
}

constexpr std::size_t ValueChangesShown = 5;

}  // namespace

std::vector<ValueChange> ValueChanges(const Analysis& analysis, ExplainStatistics& statistics) {
  const int options = Plan.OptionCount;
  const double* averages = analysis.Averages.data();
  const int winner = analysis.Winner;
  // How far each option's score has to move to change the winner: the
  // winner's down to the best of the others, any other's up to the winner's.
  double runnerUp = -std::numeric_limits<double>::infinity();
  for (int o = 1; o <= options; ++o) {
    if (o != winner) runnerUp = std::max(runnerUp, averages[o - 1]);
  }
  CandidateJob job;
  job.Of = &analysis;
  job.RunnerUp = runnerUp;
  job.Chunks.resize((analysis.Features.size() + WeightChunk - 1) / WeightChunk);
  OnThreads(ThreadsFor(job.Chunks.size()), FindCandidates, &job);
  statistics.Tolerance = std::max(statistics.Tolerance, job.Tolerance);
  std::vector<ValueCandidate> candidates;
  for (const std::vector<ValueCandidate>& chunk : job.Chunks) {
    candidates.insert(candidates.end(), chunk.begin(), chunk.end());
  }
  if (candidates.empty()) return {};
  FindRoomiestValues(analysis, candidates);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ValueCandidate& a, const ValueCandidate& b) { return a.Least < b.Least; });

  struct Found {
    std::int64_t Size;
    const ValueCandidate* Candidate;
    std::int16_t NewValue;
    int Winner;
  };
  auto before = [](const Found& a, const Found& b) {
    return a.Size != b.Size ? a.Size < b.Size : a.Candidate->Cell < b.Candidate->Cell;
  };
  std::vector<Found> best;  // the smallest so far, by size, then leaf and option
  for (const ValueCandidate& candidate : candidates) {
    if (best.size() == ValueChangesShown &&
        candidate.Least > static_cast<double>(best.back().Size)) {
      break;
    }
    if (candidate.File < 0) continue;  // no file holds a value within 0 to 100 here
    const std::int64_t value = candidate.Value;
    const std::int64_t room = candidate.Direction > 0 ? 100 - value : value;
    ScoreLine line{averages, {}, options, candidate.Tolerance};
    line.Slope[candidate.Cell % options] = candidate.Unit;
    auto rescore = [&](std::int64_t k) {
      return RescoreWithValue(analysis, static_cast<std::size_t>(candidate.File), candidate.Cell,
                              value + k);
    };
    int newWinner = 0;
    const std::int64_t j = FirstChange(line, winner, candidate.Direction, candidate.Direction,
                                       room, rescore, newWinner, statistics.ValueRescorings);
    if (j < 0) continue;
    const Found found{j + 1, &candidate,
                      static_cast<std::int16_t>(value + candidate.Direction * (j + 1)), newWinner};
    best.insert(std::upper_bound(best.begin(), best.end(), found, before), found);
    if (best.size() > ValueChangesShown) best.pop_back();
  }
  std::vector<ValueChange> changes;
  for (const Found& found : best) {
    ValueChange change;
    change.File = analysis.Files.Names[static_cast<std::size_t>(found.Candidate->File)];
    change.Path = PathOf(analysis.Leaves[found.Candidate->Cell / options]);
    change.Option = static_cast<int>(found.Candidate->Cell % options) + 1;
    change.Value = found.Candidate->Value;
    change.NewValue = found.NewValue;
    change.Winner = found.Winner;
    changes.push_back(std::move(change));
  }
  return changes;
}
