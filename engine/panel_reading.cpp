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
#include "engine/values_check.h"
#include "engine/work_sharing.h"
#include "platform/run_error.h"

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

void MustReadValues(const std::string& name, const ScoringPlan& plan, ScoringScratch& scratch) {
  const FileFailure failure = ReadValuesFile(name, plan, scratch);
  if (failure.Code != 0) RunError(failure.Code, failure.Place);
}

namespace {

constexpr std::int32_t NarrowSumFiles = 65535;

// What a sweep over one file's values finds besides the sums.
struct Counts {
  std::int64_t Zeros[MaxOptions] = {};
  std::int64_t Outside = 0;
  int Largest = 0;  // the largest |value|
};

// A stretch of one file's values added into the sums, its zeros, values
// outside 0 to 100 and the largest |value| counted, in one sweep. The
// stretch starts at a whole leaf; it is taken in blocks of whole leaves with
// a fixed length, which the compiler turns into vector code, and the zeros
// are counted per position in the block and then added up per option.
template <int Options>
[[gnu::always_inline]] inline void SweepValues(std::int32_t* __restrict sums,
                                               const std::int16_t* __restrict values,
                                               std::size_t cells, Counts& counts) {
  constexpr std::size_t Block = Options * 16;
  std::int32_t zeros[Block] = {};
  std::int32_t outside = 0;
  std::int32_t largest = 0;
  auto sweep = [&](std::size_t start, std::size_t length) {
    for (std::size_t j = 0; j < length; ++j) {
      const std::int32_t a = values[start + j];
      sums[start + j] += a;
      zeros[j] += a == 0;
      outside += static_cast<std::uint32_t>(a) > 100u;
      largest = std::max(largest, std::max(a, -a));
    }
  };
  std::size_t k = 0;
  for (; k + Block <= cells; k += Block) sweep(k, Block);
  sweep(k, cells - k);
  for (std::size_t j = 0; j < Block; ++j) counts.Zeros[j % Options] += zeros[j];
  counts.Outside += outside;
  counts.Largest = std::max(counts.Largest, largest);
}

[[gnu::always_inline]] inline void SweepSwitch(std::int32_t* sums, const std::int16_t* values,
                                               std::size_t cells, int options, Counts& counts) {
  switch (options) {
    case 1: return SweepValues<1>(sums, values, cells, counts);
    case 2: return SweepValues<2>(sums, values, cells, counts);
    case 3: return SweepValues<3>(sums, values, cells, counts);
    case 4: return SweepValues<4>(sums, values, cells, counts);
    case 5: return SweepValues<5>(sums, values, cells, counts);
    case 6: return SweepValues<6>(sums, values, cells, counts);
    case 7: return SweepValues<7>(sums, values, cells, counts);
    case 8: return SweepValues<8>(sums, values, cells, counts);
    case 9: return SweepValues<9>(sums, values, cells, counts);
    default: return;
  }
}

void SweepPlain(std::int32_t* sums, const std::int16_t* values, std::size_t cells, int options,
                Counts& counts) {
  SweepSwitch(sums, values, cells, options, counts);
}

// The same sweep in 32-byte vectors where the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("arch=x86-64-v3")]] void SweepWide(std::int32_t* sums, const std::int16_t* values,
                                                 std::size_t cells, int options, Counts& counts) {
  SweepSwitch(sums, values, cells, options, counts);
}
#endif

void SweepAnyCount(std::int32_t* sums, const std::int16_t* values, std::size_t cells, int options,
                   Counts& counts) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return SweepWide(sums, values, cells, options, counts);
#endif
  SweepPlain(sums, values, cells, options, counts);
}

// The sums of every file's values, shared by the reading threads. Whole
// numbers add up to the same sums in any order, so each thread adds a file
// stretch by stretch, holding only that stretch's lock; the threads start
// at different stretches and so rarely wait for each other. Each stretch
// carries its 32-bit sums into the wide ones before they could overflow.
struct SharedSums {
  Panel* Of = nullptr;
  std::size_t StretchCells = 0;  // whole blocks of whole leaves
  std::size_t Stretches = 0;
  std::vector<std::mutex> Locks;
  std::vector<std::int32_t> FilesIn;  // per stretch: files in its 32-bit sums

  SharedSums(Panel& panel, int options, std::size_t files)
      : Of(&panel),
        StretchCells(static_cast<std::size_t>(std::max(1, options)) * 16 * 256),
        Stretches((panel.Sums.size() + StretchCells - 1) / StretchCells),
        Locks(Stretches),
        FilesIn(Stretches, 0) {
    if (files > static_cast<std::size_t>(NarrowSumFiles)) panel.WideSums.assign(panel.Sums.size(), 0);
  }

  void Add(const std::int16_t* values, int options, std::size_t firstStretch, Counts& counts) {
    for (std::size_t n = 0; n < Stretches; ++n) {
      const std::size_t s = (firstStretch + n) % Stretches;
      const std::size_t start = s * StretchCells;
      const std::size_t cells = std::min(StretchCells, Of->Sums.size() - start);
      std::int32_t* sums = Of->Sums.data() + start;
      std::lock_guard<std::mutex> hold(Locks[s]);
      if (FilesIn[s] == NarrowSumFiles) {
        std::int64_t* wide = Of->WideSums.data() + start;
        for (std::size_t k = 0; k < cells; ++k) wide[k] += sums[k];
        std::fill(sums, sums + cells, 0);
        FilesIn[s] = 0;
      }
      ++FilesIn[s];
      SweepAnyCount(sums, values + start, cells, options, counts);
    }
  }
};

// Everything one reading thread keeps from file to file.
struct PanelReader {
  ScoringScratch Read;     // the file's values and the walk's sums
  ScoringScratch Earlier;  // an earlier file's values, to confirm a copy
  std::vector<double> Own;
  OwnScoreRecord Record;
  int Largest = 0;
};

// What the reading threads share. Files are taken in order from a counter
// and read, walked and swept side by side; then each file waits for its
// turn, so that the files are added to the own sums, the exact totals and
// the list of files strictly in directory order, bit for bit as one thread
// would add them.
struct PanelJob {
  Panel* Of = nullptr;
  const std::vector<ExplainedFeature>* Features = nullptr;
  const std::vector<std::size_t>* LeafFeatures = nullptr;
  const OwnScoreRecord* Record = nullptr;
  std::int32_t Slots = 0;
  const std::string* WeightsFile = nullptr;
  std::vector<FileExplanation>* Files = nullptr;
  SharedSums* Sums = nullptr;
  int Threads = 1;
  std::atomic<std::size_t> Next{0};
  std::atomic<std::size_t> FirstFailure{0};
  std::atomic<int> ReaderCount{0};
  std::vector<FileFailure> Failures;  // per file
  std::mutex TurnLock;
  std::condition_variable TurnTaken;
  std::size_t Turn = 0;  // the file whose figures are added next
  // Files with the same values have the same scores, bit for bit; files
  // with the same scores are then compared value by value.
  std::map<std::vector<std::uint64_t>, std::vector<std::size_t>> ByScores;
  std::mutex LargestLock;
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

// A file's own figures, added in its turn.
void AddInTurn(PanelJob& job, PanelReader& reader, std::size_t f, const Counts& counts) {
  Panel& panel = *job.Of;
  const int options = Plan.OptionCount;
  const std::string& name = panel.Names[f];
  const std::int16_t* values = reader.Read.Values.data();
  for (std::size_t k = 0; k < reader.Own.size(); ++k) panel.OwnSums[k] = reader.Own[k] + panel.OwnSums[k];
  const ScoreArray& scores = panel.FileScores[f];
  ExactWhole* exact = panel.FileExact.data() + f * static_cast<std::size_t>(options);
  for (int i = 0; i < options; ++i) {
    exact[i] = Plan.TreePresent ? reader.Read.Exact[i] : ExactWhole{true, 0};
    panel.ExactTotals[i] = panel.ExactTotals[i] + exact[i];
  }
  ValuesScan scan;
  scan.Zeros.assign(counts.Zeros, counts.Zeros + options);
  scan.OutOfRange = counts.Outside;
  panel.OutOfRange += counts.Outside;
  const std::int64_t leaves = Plan.TreePresent ? Plan.LeafCount : 0;
  if (scan.OutOfRange > 0) scan.FirstOutOfRange = ScanValues(values, leaves, options).FirstOutOfRange;
  FileExplanation& file = (*job.Files)[f];
  file.File = name;
  file.Owner = reader.Read.Owner;
  // The file's scores are exact where every one of them and their common
  // denominator are known, and its own winner is ranked as its figures.
  const ExactWhole denominator = PowerOfHundred(Plan.Depths);
  const bool exactScores = denominator.Known && AllKnown(exact, options);
  file.Scores.clear();
  for (int i = 0; i < options; ++i) {
    file.Scores.push_back(exactScores ? Figure(scores.Entries[i], {true, exact[i].Value, denominator.Value})
                                      : Figure(scores.Entries[i]));
  }
  file.Winner = RankWinner(scores.Entries, options, exactScores ? exact : nullptr);
  file.Zeros = scan.Zeros;
  FileFindings findings{reader.Read.SurplusBytes, *job.WeightsFile, ""};
  const std::size_t cells = static_cast<std::size_t>(leaves) * options;
  std::vector<std::uint64_t> key;
  for (int i = 0; i < options; ++i) key.push_back(std::bit_cast<std::uint64_t>(scores.Entries[i]));
  std::vector<std::size_t>& same = job.ByScores[key];
  for (std::size_t other : same) {
    if (cells == 0) break;
    const FileFailure failure = ReadValuesFile(panel.Names[other], Plan, reader.Earlier);
    if (failure.Code != 0) {
      NoteFailure(job, f, failure);
      return;
    }
    if (std::equal(values, values + cells, reader.Earlier.Values.data())) {
      findings.CopyOf = panel.Names[other];
      break;
    }
  }
  same.push_back(f);
  const Text outOfRange = scan.OutOfRange > 0 ? LeafPathText(job, scan.FirstOutOfRange / options) : Text();
  file.Warnings = FileWarnings(findings, scan, values, leaves, outOfRange, options);
}

void ReadPanelFiles(void* shared) {
  PanelJob& job = *static_cast<PanelJob*>(shared);
  Panel& panel = *job.Of;
  const int options = Plan.OptionCount;
  const std::size_t count = panel.Names.size();
  PanelReader reader;
  reader.Own.assign(static_cast<std::size_t>(job.Slots) * MaxOptions, 0.0);
  reader.Record = *job.Record;
  reader.Record.Own = reader.Own.data();
  const std::size_t firstStretch =
      static_cast<std::size_t>(job.ReaderCount.fetch_add(1)) * job.Sums->Stretches /
      static_cast<std::size_t>(job.Threads);
  for (;;) {
    const std::size_t f = job.Next.fetch_add(1);
    if (f >= count || f > job.FirstFailure.load()) break;
    const FileFailure failure = ReadValuesFile(panel.Names[f], Plan, reader.Read);
    Counts counts;
    if (failure.Code != 0) {
      NoteFailure(job, f, failure);
    } else if (Plan.TreePresent) {
      panel.FileScores[f] = ScoreChainRecording(Plan, reader.Read.Values.data(), reader.Read,
                                                reader.Record);
      job.Sums->Add(reader.Read.Values.data(), options, firstStretch, counts);
      reader.Largest = std::max(reader.Largest, counts.Largest);
    }
    // Every file taken passes its turn, also one that failed, so that no
    // thread waits for a turn that never comes.
    std::unique_lock<std::mutex> turn(job.TurnLock);
    job.TurnTaken.wait(turn, [&] { return job.Turn == f; });
    if (f < job.FirstFailure.load()) AddInTurn(job, reader, f, counts);
    ++job.Turn;
    turn.unlock();
    job.TurnTaken.notify_all();
  }
  std::lock_guard<std::mutex> hold(job.LargestLock);
  panel.LargestValue = std::max(panel.LargestValue, reader.Largest);
}

}  // namespace

Panel ReadPanel(const std::vector<ExplainedFeature>& features, const std::vector<std::size_t>& leafFeatures,
                const OwnScoreRecord& record, std::int32_t slots, const std::string& weightsFile,
                std::vector<FileExplanation>& files) {
  Panel panel;
  panel.Names = ValuesFileNames();
  const int options = Plan.OptionCount;
  const std::int64_t leafCount = Plan.TreePresent ? Plan.LeafCount : 0;
  const std::size_t count = panel.Names.size();
  panel.OwnSums.assign(static_cast<std::size_t>(slots) * MaxOptions, 0.0);
  panel.Sums.assign(static_cast<std::size_t>(leafCount) * options, 0);
  panel.FileScores.assign(count, ScoreArray{});
  panel.FileExact.assign(count * static_cast<std::size_t>(options), ExactWhole{false, 0});
  files.assign(count, FileExplanation{});
  SharedSums sums(panel, options, count);
  PanelJob job;
  job.Of = &panel;
  job.Features = &features;
  job.LeafFeatures = &leafFeatures;
  job.Record = &record;
  job.Slots = slots;
  job.WeightsFile = &weightsFile;
  job.Files = &files;
  job.Sums = &sums;
  // Each thread keeps the own scores of the recorded features besides a
  // file's values; where --depth records many, fewer threads keep those
  // buffers within what the report's threads spend on values.
  job.Threads = ThreadsFor(count);
  const double ownBytes = static_cast<double>(slots) * MaxOptions * sizeof(double);
  const double valueBytes = static_cast<double>(panel.Sums.size()) * sizeof(std::int16_t);
  if (ownBytes > valueBytes) {
    const double fit = job.Threads * valueBytes / ownBytes;
    job.Threads = std::min(job.Threads, std::max(2, static_cast<int>(fit)));
  }
  job.FirstFailure = count;
  job.Failures.assign(count, FileFailure{});
  OnThreads(job.Threads, ReadPanelFiles, &job);
  const std::size_t failed = job.FirstFailure.load();
  if (failed < count) RunError(job.Failures[failed].Code, job.Failures[failed].Place);
  return panel;
}
