// The recording walk of the explanation: every values file read once,
// scored with the own scores of the recorded features, its values summed
// and looked over, on the report's threads.
#include "engine/analysis.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <map>
#include <mutex>

#include "engine/ranking.h"
#include "engine/value_sums.h"
#include "engine/values_check.h"
#include "engine/work_sharing.h"

std::vector<std::int32_t> LinkSteps(std::vector<Feature>& features, const ScoringPlan& plan,
                                    int depthLimit, std::int32_t& slots) {
  slots = 0;
  std::vector<std::int32_t> leafFeature;
  std::vector<std::int32_t> innerReversed;
  for (std::size_t f = 0; f < features.size(); ++f) {
    Feature& feature = features[f];
    if (feature.Depth < depthLimit) feature.Slot = slots++;
    if (feature.Leaf >= 0) {
      leafFeature.push_back(static_cast<std::int32_t>(f));
    } else {
      innerReversed.push_back(static_cast<std::int32_t>(f));
    }
  }
  std::reverse(innerReversed.begin(), innerReversed.end());
  std::vector<std::int32_t> stepSlots;
  std::size_t inner = 0;
  for (std::size_t s = 0; s < plan.Steps.size(); ++s) {
    const ScoringStep& step = plan.Steps[s];
    std::int32_t f;
    if (step.LeafCount > 0) {
      f = leafFeature[static_cast<std::size_t>(step.FirstLeaf)];
    } else {
      f = innerReversed[inner++];
      features[static_cast<std::size_t>(f)].Step = static_cast<std::int32_t>(s);
    }
    stepSlots.push_back(features[static_cast<std::size_t>(f)].Slot);
  }
  return stepSlots;
}

bool ReadValuesAgain(const Analysis& analysis, const std::string& name, const ScoringPlan& plan,
                     ScoringScratch& scratch) {
  const RunStatus status = ReadValuesFile(name, plan, scratch);
  if (!Failed(status)) return true;
  if (!Failed(analysis.Failure)) analysis.Failure = status;
  return false;
}

namespace {

// What a file leaves for its turn: its own scores wait in a buffer of the
// job's, the rest in here.
struct FileResult {
  bool Ready = false;
  bool Failed = false;
  std::size_t Own = 0;  // its buffer of own scores
  ExactWhole Exact[MaxOptions];
  ValueCounts Counts;
  std::int64_t FirstOutOfRange = -1;  // as ScanValues gives it, where there is one
  std::int16_t FirstValue = 0;
  Text Owner;
  std::int64_t SurplusBytes = 0;
};

// Everything one reading thread keeps from file to file.
struct PanelReader {
  ScoringScratch Read;     // the file's values and the walk's sums
  ScoringScratch Earlier;  // an earlier file's values, to confirm a copy
  OwnScoreRecord Record;
  int Largest = 0;
};

// What the reading threads share. Files are taken in order and read,
// walked and swept side by side; each then leaves its figures for its turn
// and goes on to the next file. Whichever thread finds the next file's
// figures left adds them, and those of the files after it, strictly in
// directory order, to the own sums, the exact totals and the list of
// files, bit for bit as one thread would add them. A file's own scores
// wait in one of two buffers a thread; a thread takes a buffer before it
// takes a file, so the earliest file in hand always has one and the turns
// go on.
struct PanelJob {
  const ScoringPlan* Plan = nullptr;
  Panel* Of = nullptr;
  const std::vector<ExplainedFeature>* Features = nullptr;
  const std::vector<std::size_t>* LeafFeatures = nullptr;
  const OwnScoreRecord* Record = nullptr;
  const std::string* WeightsFile = nullptr;
  std::vector<FileExplanation>* Files = nullptr;
  SharedSums* Sums = nullptr;
  int Threads = 1;
  std::atomic<std::size_t> FirstFailure{0};
  std::atomic<int> ReaderCount{0};
  std::vector<FileFailure> Failures;  // per file
  std::vector<FileResult> Results;    // per file
  std::vector<std::vector<double>> OwnBuffers;
  // Under Lock:
  std::vector<std::size_t> FreeOwn;  // buffers not in use
  std::size_t Next = 0;              // the next file to take
  std::size_t Turn = 0;              // the file whose figures are added next
  bool Adding = false;               // a thread is adding figures
  std::mutex Lock;
  std::condition_variable Changed;
  // Files with the same values have the same scores, bit for bit; files
  // with the same scores are then compared value by value. Only the thread
  // that adds figures uses it.
  std::map<std::vector<std::uint64_t>, std::vector<std::size_t>> ByScores;
};

void NoteFailure(PanelJob& job, std::size_t index, const FileFailure& failure) {
  job.Failures[index] = failure;
  std::size_t seen = job.FirstFailure.load();
  while (index < seen && !job.FirstFailure.compare_exchange_weak(seen, index)) {
  }
}

// A leaf's path as the warnings name it.
Text LeafPathText(const PanelJob& job, std::int64_t leaf) {
  const std::vector<ExplainedFeature>& features = *job.Features;
  std::vector<Text> path;
  for (std::int64_t f = static_cast<std::int64_t>((*job.LeafFeatures)[static_cast<std::size_t>(leaf)]); f >= 0;
       f = features[static_cast<std::size_t>(f)].Parent) {
    path.push_back(features[static_cast<std::size_t>(f)].Name);
  }
  std::reverse(path.begin(), path.end());
  return PathText(path);
}

// File f read, walked with its own scores into buffer `own`, and swept.
FileResult ReadAndWalk(PanelJob& job, PanelReader& reader, std::size_t f, std::size_t own,
                       std::size_t firstStretch) {
  Panel& panel = *job.Of;
  const int options = job.Plan->OptionCount;
  FileResult result;
  result.Own = own;
  const FileFailure failure = ReadValuesFile(panel.Names[f], *job.Plan, reader.Read);
  if (failure.Code != 0) {
    NoteFailure(job, f, failure);
    result.Failed = true;
    return result;
  }
  const std::int16_t* values = reader.Read.Values.data();
  for (int i = 0; i < options; ++i) result.Exact[i] = ExactWhole{true, 0};
  if (job.Plan->TreePresent) {
    reader.Record.Own = job.OwnBuffers[own].data();
    panel.FileScores[f] = ScoreChainRecording(*job.Plan, values, reader.Read, reader.Record);
    std::copy(reader.Read.Exact, reader.Read.Exact + options, result.Exact);
    job.Sums->Add(values, options, firstStretch, result.Counts);
    reader.Largest = std::max(reader.Largest, result.Counts.Largest);
  }
  if (result.Counts.Outside > 0) {
    const ValuesScan scan = ScanValues(values, job.Plan->LeafCount, options);
    result.FirstOutOfRange = scan.FirstOutOfRange;
    result.FirstValue = scan.FirstValue;
  }
  result.Owner = reader.Read.Owner;
  result.SurplusBytes = reader.Read.SurplusBytes;
  return result;
}

// Is file `f` the earliest with the same values as file `other`? Both are
// read again (the reader's values of its own file are done with by now).
bool SameValues(PanelJob& job, PanelReader& reader, std::size_t f, std::size_t other, std::size_t cells,
                bool& currentRead) {
  const Panel& panel = *job.Of;
  if (!currentRead) {
    const FileFailure failure = ReadValuesFile(panel.Names[f], *job.Plan, reader.Read);
    if (failure.Code != 0) {
      NoteFailure(job, f, failure);
      return false;
    }
    currentRead = true;
  }
  const FileFailure failure = ReadValuesFile(panel.Names[other], *job.Plan, reader.Earlier);
  if (failure.Code != 0) {
    NoteFailure(job, f, failure);
    return false;
  }
  const std::int16_t* values = reader.Read.Values.data();
  return std::equal(values, values + cells, reader.Earlier.Values.data());
}

// A file's own figures, added in its turn.
void AddInTurn(PanelJob& job, PanelReader& reader, std::size_t f) {
  Panel& panel = *job.Of;
  const FileResult& result = job.Results[f];
  const int options = job.Plan->OptionCount;
  const std::string& name = panel.Names[f];
  const std::vector<double>& own = job.OwnBuffers[result.Own];
  for (std::size_t k = 0; k < own.size(); ++k) panel.OwnSums[k] = own[k] + panel.OwnSums[k];
  const ScoreArray& scores = panel.FileScores[f];
  ExactWhole* exact = panel.FileExact.data() + f * static_cast<std::size_t>(options);
  for (int i = 0; i < options; ++i) {
    exact[i] = result.Exact[i];
    panel.ExactTotals[i] = panel.ExactTotals[i] + exact[i];
  }
  ValuesScan scan;
  scan.Zeros.assign(result.Counts.Zeros, result.Counts.Zeros + options);
  scan.OutOfRange = result.Counts.Outside;
  scan.FirstOutOfRange = result.FirstOutOfRange;
  scan.FirstValue = result.FirstValue;
  panel.OutOfRange += scan.OutOfRange;
  const std::int64_t leaves = job.Plan->TreePresent ? job.Plan->LeafCount : 0;
  FileExplanation& file = (*job.Files)[f];
  file.File = name;
  file.Owner = result.Owner;
  // The file's scores are exact where every one of them and their common
  // denominator are known, and its own winner is ranked as its figures.
  const ExactWhole denominator = PowerOfHundred(job.Plan->Depths);
  const bool exactScores = denominator.Known && AllKnown(exact, options);
  file.Scores.clear();
  for (int i = 0; i < options; ++i) {
    file.Scores.push_back(exactScores ? Figure(scores.Entries[i], {true, exact[i].Value, denominator.Value})
                                      : Figure(scores.Entries[i]));
  }
  file.Winner = RankWinner(scores.Entries, options, exactScores ? exact : nullptr);
  file.Zeros = scan.Zeros;
  FileFindings findings{result.SurplusBytes, *job.WeightsFile, ""};
  const std::size_t cells = static_cast<std::size_t>(leaves) * options;
  std::vector<std::uint64_t> key;
  for (int i = 0; i < options; ++i) key.push_back(std::bit_cast<std::uint64_t>(scores.Entries[i]));
  std::vector<std::size_t>& same = job.ByScores[key];
  bool currentRead = false;
  for (std::size_t other : same) {
    if (cells == 0) break;
    const bool equal = SameValues(job, reader, f, other, cells, currentRead);
    if (job.FirstFailure.load() <= f) return;
    if (equal) {
      findings.CopyOf = panel.Names[other];
      break;
    }
  }
  same.push_back(f);
  const Text outOfRange = scan.OutOfRange > 0 ? LeafPathText(job, scan.FirstOutOfRange / options) : Text();
  file.Warnings = FileWarnings(findings, scan, leaves, outOfRange, options);
}

// Adds the figures of the files whose turn has come and that are ready,
// unless another thread is adding.
void AddReady(PanelJob& job, PanelReader& reader, std::unique_lock<std::mutex>& hold) {
  const std::size_t count = job.Results.size();
  while (!job.Adding && job.Turn < count && job.Results[job.Turn].Ready) {
    job.Adding = true;
    const std::size_t f = job.Turn;
    hold.unlock();
    if (f < job.FirstFailure.load()) AddInTurn(job, reader, f);
    hold.lock();
    job.FreeOwn.push_back(job.Results[f].Own);
    ++job.Turn;
    job.Adding = false;
    job.Changed.notify_all();
  }
}

void ReadPanelFiles(PanelJob& job) {
  const std::size_t count = job.Results.size();
  PanelReader reader;
  reader.Record = *job.Record;
  const std::size_t firstStretch =
      static_cast<std::size_t>(job.ReaderCount.fetch_add(1)) * job.Sums->Stretches /
      static_cast<std::size_t>(job.Threads);
  std::unique_lock<std::mutex> hold(job.Lock);
  for (;;) {
    // Every file taken passes its turn, also one that failed, so that the
    // turns never stop.
    auto done = [&] { return job.Next >= count || job.Next > job.FirstFailure.load(); };
    job.Changed.wait(hold, [&] { return done() || !job.FreeOwn.empty(); });
    if (done()) break;
    const std::size_t own = job.FreeOwn.back();
    job.FreeOwn.pop_back();
    const std::size_t f = job.Next++;
    hold.unlock();
    FileResult result = ReadAndWalk(job, reader, f, own, firstStretch);
    hold.lock();
    job.Results[f] = std::move(result);
    job.Results[f].Ready = true;
    job.Changed.notify_all();
    AddReady(job, reader, hold);
  }
  job.Of->LargestValue = std::max(job.Of->LargestValue, reader.Largest);
}

}  // namespace

Panel ReadPanel(const ScoringPlan& plan, std::vector<std::string> names, const std::vector<ExplainedFeature>& features,
                const std::vector<std::size_t>& leafFeatures, const OwnScoreRecord& record, std::int32_t slots,
                const std::string& weightsFile, std::vector<FileExplanation>& files, RunStatus& failure) {
  Panel panel;
  panel.Names = std::move(names);
  const int options = plan.OptionCount;
  const std::int64_t leafCount = plan.TreePresent ? plan.LeafCount : 0;
  const std::size_t count = panel.Names.size();
  panel.OwnSums.assign(static_cast<std::size_t>(slots) * options, 0.0);
  panel.Sums.assign(static_cast<std::size_t>(leafCount) * options, 0);
  panel.FileScores.assign(count, ScoreArray{});
  panel.FileExact.assign(count * static_cast<std::size_t>(options), ExactWhole{false, 0});
  files.assign(count, FileExplanation{});
  SharedSums sums(panel, options, count);
  PanelJob job;
  job.Plan = &plan;
  job.Of = &panel;
  job.Features = &features;
  job.LeafFeatures = &leafFeatures;
  job.Record = &record;
  job.WeightsFile = &weightsFile;
  job.Files = &files;
  job.Sums = &sums;
  // Each thread keeps two buffers of the own scores of the recorded
  // features besides a file's values; where --depth records many, fewer
  // threads keep those buffers within what the report's threads spend on
  // values.
  job.Threads = ThreadsFor(plan.ThreadLimit, count);
  const double ownBytes = 2.0 * static_cast<double>(slots) * options * sizeof(double);
  const double valueBytes = static_cast<double>(panel.Sums.size()) * sizeof(std::int16_t);
  if (ownBytes > valueBytes) {
    const double fit = job.Threads * valueBytes / ownBytes;
    job.Threads = std::min(job.Threads, std::max(2, static_cast<int>(fit)));
  }
  job.FirstFailure = count;
  job.Failures.assign(count, FileFailure{});
  job.Results.resize(count);
  job.OwnBuffers.assign(2 * static_cast<std::size_t>(job.Threads),
                        std::vector<double>(static_cast<std::size_t>(slots) * options, 0.0));
  for (std::size_t b = 0; b < job.OwnBuffers.size(); ++b) job.FreeOwn.push_back(b);
  OnThreads(job.Threads, [&] { ReadPanelFiles(job); });
  const std::size_t failed = job.FirstFailure.load();
  if (failed < count) failure = job.Failures[failed];
  return panel;
}
