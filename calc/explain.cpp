#include "calc/explain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "calc/calculator_state.h"
#include "calc/ranking.h"
#include "calc/scoring.h"
#include "calc/values_check.h"
#include "platform/directory.h"
#include "platform/run_error.h"
#include "platform/worker_thread.h"

int RankWinner(const double* scores, int count) {
  if (count <= 0) return 0;
  int best = 1;
  for (int j = 2; j <= count; ++j) {
    if (scores[j - 1] > scores[best - 1]) best = j;
  }
  return best;
}

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// A feature of the tree in pre-order.
struct Feature {
  const FeatureNode* Node;
  std::int32_t Parent;  // index, -1 at the top
  std::int32_t Depth;   // 0 at the top
  std::int64_t Leaf;    // file-order index, -1 for an inner feature
  std::int32_t Step;    // the plan step of an inner feature, -1 for a leaf
  std::int32_t Slot;    // where its own scores are recorded, -1 for none
  std::int16_t Weight;  // the node's, kept here for the passes over all features
};

std::vector<Feature> FeaturesInPreorder(const FeatureNode* root, std::size_t count) {
  std::vector<Feature> features;
  features.reserve(count);
  std::vector<std::int32_t> ancestors;  // the feature at each depth above
  std::int64_t leaves = 0;
  std::int32_t depth = 0;
  for (const FeatureNode* node = root; node != nullptr; node = NextInPreorder(node, depth)) {
    ancestors.resize(static_cast<std::size_t>(depth));
    const std::int32_t parent = depth > 0 ? ancestors.back() : -1;
    ancestors.push_back(static_cast<std::int32_t>(features.size()));
    features.push_back({node, parent, depth, IsLeaf(node) ? leaves++ : -1, -1, -1, node->Weight});
  }
  return features;
}

// Links the features to the plan's steps: inner features come in reverse
// pre-order, a run of leaves starts at its first leaf. Features above
// `depthLimit` get recording slots in pre-order; returns the step slots.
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

// What one pass over the values files gathers.
struct Panel {
  std::vector<std::string> Names;
  std::vector<ScoreArray> FileScores;
  std::vector<double> OwnSums;  // per slot and option: own scores added in file order
  // Per leaf and option, the values summed over the files: 32-bit sums hold
  // 65,535 files of 16-bit values and are then carried into the wide ones.
  std::vector<std::int32_t> Sums;
  std::vector<std::int64_t> WideSums;
  int LargestValue = 0;  // the largest |value| of any file
  ExactWhole ExactTotals[MaxOptions];  // the files' exact scores, added up

  double Sum(std::size_t cell) const {
    const double narrow = Sums[cell];
    return WideSums.empty() ? narrow : static_cast<double>(WideSums[cell] + Sums[cell]);
  }
};

constexpr std::int32_t NarrowSumFiles = 65535;

// The run-time error report for a file that cannot be read, as the report's
// own reading gives it.
void MustReadValues(const std::string& name, const ScoringPlan& plan, ScoringScratch& scratch) {
  const FileFailure failure = ReadValuesFile(name, plan, scratch);
  if (failure.Code != 0) RunError(failure.Code, failure.Place);
}

std::vector<std::string> ValuesFileNames() {
  std::vector<std::string> names;
  DirectorySearch search;
  Text name;
  for (bool found = FindFirst(search, "*.VAL", name); found; found = FindNext(search, name)) {
    names.push_back(name);
  }
  return names;
}

// Threads for `pieces` of work that can run side by side: as many as the
// report scores on, no more than there are pieces, at least 1.
int ThreadsFor(std::size_t pieces) {
  const std::size_t limit = std::min(std::max(1, ScoringThreadLimit), UsableProcessors());
  return static_cast<int>(std::max<std::size_t>(1, std::min(limit, pieces)));
}

// Runs body(job) on `threads` threads, the calling one among them; a thread
// the system refuses leaves the work to the others, which take it from
// shared counters.
void OnThreads(int threads, void (*body)(void*), void* job) {
  std::vector<WorkerThread> helpers(static_cast<std::size_t>(std::max(0, threads - 1)));
  for (WorkerThread& helper : helpers) {
    if (!StartWorkerThread(helper, body, job)) break;
  }
  body(job);
  for (WorkerThread& helper : helpers) JoinWorkerThread(helper);
}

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
  const std::vector<const FeatureNode*>* Leaves = nullptr;
  const OwnScoreRecord* Record = nullptr;
  std::int32_t Slots = 0;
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

// A file's own figures, added in its turn.
void AddInTurn(PanelJob& job, PanelReader& reader, std::size_t f, const Counts& counts) {
  Panel& panel = *job.Of;
  const int options = Plan.OptionCount;
  const std::string& name = panel.Names[f];
  const std::int16_t* values = reader.Read.Values.data();
  for (std::size_t k = 0; k < reader.Own.size(); ++k) panel.OwnSums[k] = reader.Own[k] + panel.OwnSums[k];
  const ScoreArray& scores = panel.FileScores[f];
  for (int i = 0; i < options; ++i) {
    panel.ExactTotals[i] = panel.ExactTotals[i] + reader.Read.Exact[i];
  }
  ValuesScan scan;
  scan.Zeros.assign(counts.Zeros, counts.Zeros + options);
  scan.OutOfRange = counts.Outside;
  const std::int64_t leaves = Plan.TreePresent ? Plan.LeafCount : 0;
  if (scan.OutOfRange > 0) scan.FirstOutOfRange = ScanValues(values, leaves, options).FirstOutOfRange;
  FileExplanation& file = (*job.Files)[f];
  file.File = name;
  file.Owner = reader.Read.Owner;
  file.Scores.assign(scores.Entries, scores.Entries + options);
  file.Winner = RankWinner(scores.Entries, options);
  file.Zeros = scan.Zeros;
  file.Warnings = ScanWarnings(scan, values, *job.Leaves, options);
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
      file.Warnings.push_back(CopyWarning(panel.Names[other]));
      break;
    }
  }
  same.push_back(f);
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


// Every values file once, in directory order: its own scores with the own
// scores of the recorded features, the sums of its values, its warnings.
// The files are read on as many threads as the report scores on; a file
// that cannot be read ends the run, after the files before it.
Panel ReadPanel(const std::vector<const FeatureNode*>& leaves, const OwnScoreRecord& record,
                std::int32_t slots, std::vector<FileExplanation>& files) {
  Panel panel;
  panel.Names = ValuesFileNames();
  const int options = Plan.OptionCount;
  const std::int64_t leafCount = Plan.TreePresent ? Plan.LeafCount : 0;
  const std::size_t count = panel.Names.size();
  panel.OwnSums.assign(static_cast<std::size_t>(slots) * MaxOptions, 0.0);
  panel.Sums.assign(static_cast<std::size_t>(leafCount) * options, 0);
  panel.FileScores.assign(count, ScoreArray{});
  files.assign(count, FileExplanation{});
  SharedSums sums(panel, options, count);
  PanelJob job;
  job.Of = &panel;
  job.Leaves = &leaves;
  job.Record = &record;
  job.Slots = slots;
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

// The engine's own ranking of these file scores: summed in file order,
// averaged and ranked as the report does it. Calc is left as it was.
int EngineWinner(const std::vector<ScoreArray>& fileScores) {
  const CalculatorState saved = Calc;
  const int options = Plan.OptionCount;
  for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = 0;
  for (const ScoreArray& scores : fileScores) {
    for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = scores[i] + Calc.ScoreTotals[i];
  }
  Calc.ValuesFileCount = static_cast<std::int32_t>(fileScores.size());
  AverageScoreTotals();
  RankOptions();
  const int winner = options > 0 ? Calc.RankOrder[1] : 0;
  Calc = saved;
  return winner;
}

// Scores in option order shifted along a line: Base + k x Slope, for a
// whole-number change k of one weight or one value. The scores are linear
// in that number, so the line is exact but for rounding, which Tolerance
// bounds; where the line leaves the winner in doubt, the engine decides.
struct ScoreLine {
  const double* Base;
  double Slope[MaxOptions];
  int Options;
  double Tolerance;
};

// The winner on the line at k; `certain` when every other option lies more
// than the tolerance away from it.
int LineWinner(const ScoreLine& line, std::int64_t k, bool& certain) {
  double scores[MaxOptions];
  for (int i = 0; i < line.Options; ++i) {
    scores[i] = line.Base[i] + static_cast<double>(k) * line.Slope[i];
  }
  const int winner = RankWinner(scores, line.Options);
  certain = true;
  for (int i = 0; i < line.Options; ++i) {
    if (i + 1 != winner && std::fabs(scores[winner - 1] - scores[i]) <= line.Tolerance) {
      certain = false;
    }
  }
  return winner;
}

// Does `option` take rank 1 from `winner` at this difference of scores?
bool Overtakes(double difference, int option, int winner) {
  return difference > 0 || (difference == 0 && option < winner);
}

// The first of the changes k = first, first + step, ... (count of them) at
// which the winner differs from `winner`, as the engine would rank it:
// `rescore(k)` gives the engine's winner. Writes the new winner. -1 for none.
template <typename Rescore>
std::int64_t FirstChange(const ScoreLine& line, int winner, std::int64_t first, int step,
                         std::int64_t count, Rescore rescore, int& newWinner,
                         std::int64_t& rescorings) {
  if (count <= 0) return -1;
  auto at = [&](std::int64_t j) { return first + step * j; };
  auto lineDifference = [&](int o, std::int64_t j) {
    const double k = static_cast<double>(at(j));
    return (line.Base[o - 1] + k * line.Slope[o - 1]) -
           (line.Base[winner - 1] + k * line.Slope[winner - 1]);
  };
  // Along the line each option's lead over the winner is linear in j, so the
  // first j at which it overtakes follows from the start and the slope.
  std::int64_t found = count;
  for (int o = 1; o <= line.Options; ++o) {
    if (o == winner) continue;
    auto overtakes = [&](std::int64_t j) { return Overtakes(lineDifference(o, j), o, winner); };
    std::int64_t j = 0;
    if (!overtakes(0)) {
      const double start = lineDifference(o, 0);
      const double slope = step * (line.Slope[o - 1] - line.Slope[winner - 1]);
      if (!(slope > 0)) continue;
      const double guess = std::ceil(-start / slope);
      j = guess >= static_cast<double>(found) ? found : std::max<std::int64_t>(
                                                            1, static_cast<std::int64_t>(guess));
      while (j > 1 && overtakes(j - 1)) --j;
      while (j < found && !overtakes(j)) ++j;
    }
    found = std::min(found, j);
  }
  // The line's answer holds when the winner is certain at both ends of the
  // stretch before it (each lead is linear, so in between too) and the new
  // winner is certain where it takes over.
  bool certain = true;
  bool sure = false;
  if (found > 0) {
    if (LineWinner(line, at(0), sure) != winner || !sure) certain = false;
    if (LineWinner(line, at(found - 1), sure) != winner || !sure) certain = false;
  }
  if (certain && found < count) {
    newWinner = LineWinner(line, at(found), sure);
    if (newWinner == winner || !sure) certain = false;
  }
  if (certain) return found < count ? found : -1;
  for (std::int64_t j = 0; j < count; ++j) {
    int answer = LineWinner(line, at(j), sure);
    if (!sure) {
      answer = rescore(at(j));
      ++rescorings;
    }
    if (answer != winner) {
      newWinner = answer;
      return j;
    }
  }
  return -1;
}

// A bound on the rounding of the engine's figures and of the lines: every
// score is formed from its terms in at most `operations` rounded steps, each
// off by at most 2^-53 of the running magnitude, which the absolute values
// bound. Taken eight times over for the line's own arithmetic.
double RoundingBound(std::int64_t operations, double magnitude) {
  const double unit = std::ldexp(1.0, -53);
  const double gamma = operations * unit / (1 - operations * unit);
  return 8 * gamma * magnitude;
}

struct Analysis {
  std::vector<Feature> Features;
  std::vector<const FeatureNode*> Leaves;
  Panel Files;
  std::vector<double> Averages;  // option order, as the engine averages them
  int Winner = 0;
  std::vector<double> Reach;     // per feature: product of the weights above / 100 each
  std::vector<double> AbsoluteReach;
  // Per inner feature (in the order of InnerOf) and option: the mean sum of
  // its children's own scores, in exact arithmetic but for rounding.
  std::vector<double> InnerSums;
  std::vector<std::int32_t> InnerOf;  // per feature: its row in InnerSums, -1 for a leaf
  std::vector<double> AbsoluteInner;  // per feature: bound of its |mean children's sum| or |value|
  std::int64_t Operations = 0;
  double Magnitude = 0;          // bound of every |score| and |term| sum

  // The mean children's sum of an inner feature, or the mean value of a leaf.
  double Inner(std::size_t feature, int option) const {
    const Feature& f = Features[feature];
    const int options = Plan.OptionCount;
    if (f.Leaf >= 0) {
      return Files.Sum(static_cast<std::size_t>(f.Leaf) * options + option) /
             static_cast<double>(Files.Names.size());
    }
    return InnerSums[static_cast<std::size_t>(InnerOf[feature]) * options + option];
  }
};

void FormLines(Analysis& analysis) {
  const int options = Plan.OptionCount;
  const std::vector<Feature>& features = analysis.Features;
  const std::size_t count = features.size();
  analysis.Reach.assign(count, 1.0);
  analysis.AbsoluteReach.assign(count, 1.0);
  analysis.InnerOf.assign(count, -1);
  std::int32_t inners = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (features[f].Leaf < 0) analysis.InnerOf[f] = inners++;
    const std::int32_t parent = features[f].Parent;
    if (parent < 0) continue;
    const double weight = features[static_cast<std::size_t>(parent)].Weight;
    analysis.Reach[f] = analysis.Reach[static_cast<std::size_t>(parent)] * weight / 100;
    analysis.AbsoluteReach[f] =
        analysis.AbsoluteReach[static_cast<std::size_t>(parent)] * std::fabs(weight) / 100;
  }
  analysis.InnerSums.assign(static_cast<std::size_t>(inners) * options, 0.0);
  analysis.AbsoluteInner.assign(count, 0.0);
  double magnitude = 0;
  // Children come before their parent in reverse pre-order.
  for (std::size_t f = count; f-- > 0;) {
    const Feature& feature = features[f];
    if (feature.Leaf >= 0) analysis.AbsoluteInner[f] = analysis.Files.LargestValue;
    const double weight = feature.Weight;
    const double absolute = std::fabs(weight) * analysis.AbsoluteInner[f] / 100;
    if (feature.Parent < 0) {
      magnitude += absolute;
      continue;
    }
    const std::size_t parent = static_cast<std::size_t>(feature.Parent);
    double* parentSums =
        analysis.InnerSums.data() + static_cast<std::size_t>(analysis.InnerOf[parent]) * options;
    for (int i = 0; i < options; ++i) parentSums[i] += weight * analysis.Inner(f, i) / 100;
    analysis.AbsoluteInner[parent] += absolute;
  }
  for (double average : analysis.Averages) magnitude = std::max(magnitude, std::fabs(average));
  analysis.Magnitude = magnitude;
  analysis.Operations = 2 * (static_cast<std::int64_t>(count) + Plan.Depths + 8) +
                        static_cast<std::int64_t>(analysis.Files.Names.size());
}

// Every file again with one weight changed, ranked by the engine.
int RescoreWithWeight(const Analysis& analysis, const Feature& feature, std::int64_t weight) {
  ScoringPlan plan = Plan;
  if (feature.Leaf >= 0) {
    plan.LeafWeights[static_cast<std::size_t>(feature.Leaf)] = static_cast<std::int16_t>(weight);
  } else {
    plan.Steps[static_cast<std::size_t>(feature.Step)].Weight = static_cast<std::int16_t>(weight);
  }
  ScoringScratch scratch;
  std::vector<ScoreArray> scores;
  for (const std::string& name : analysis.Files.Names) {
    MustReadValues(name, plan, scratch);
    scores.push_back(ScoreChain(plan, scratch.Values.data(), scratch));
  }
  return EngineWinner(scores);
}

// The nearest weight of one feature at which the winner changes, as the
// lines give it; `rescore` settles a weight the lines leave in doubt.
struct WeightAnswer {
  bool Found = false;
  bool Doubtful = false;  // the lines could not settle it without the engine
  std::int16_t NewWeight = 0;
  int Winner = 0;
};

template <typename Rescore>
WeightAnswer NearestWeight(const Analysis& analysis, std::size_t f, double& tolerance,
                           Rescore rescore, std::int64_t& rescorings) {
  WeightAnswer answer;
  const int options = Plan.OptionCount;
  const int winner = analysis.Winner;
  const Feature& feature = analysis.Features[f];
  const std::int64_t weight = feature.Weight;
  ScoreLine line{analysis.Averages.data(), {}, options, 0};
  for (int i = 0; i < options; ++i) line.Slope[i] = analysis.Inner(f, i) * analysis.Reach[f] / 100;
  const double reach = analysis.AbsoluteInner[f] * analysis.AbsoluteReach[f] / 100;
  line.Tolerance = RoundingBound(analysis.Operations, analysis.Magnitude + 101 * reach);
  tolerance = std::max(tolerance, line.Tolerance);
  // Most features cannot close the gap to the winner at any weight from 0
  // to 100: each lead is linear in the weight, so its ends tell.
  bool reachable = false;
  const double lowest = static_cast<double>(0 - weight), highest = static_cast<double>(100 - weight);
  for (int o = 1; o <= options && !reachable; ++o) {
    if (o == winner) continue;
    const double gap = analysis.Averages[o - 1] - analysis.Averages[winner - 1];
    const double slope = line.Slope[o - 1] - line.Slope[winner - 1];
    reachable = std::max(gap + lowest * slope, gap + highest * slope) > -2 * line.Tolerance;
  }
  if (!reachable) return answer;
  auto atWeight = [&](std::int64_t k) { return rescore(weight + k); };
  // Below the weight: from min(weight - 1, 100) down to 0; above it: from
  // max(weight + 1, 0) up to 100.
  const std::int64_t downFirst = std::min<std::int64_t>(weight - 1, 100);
  const std::int64_t upFirst = std::max<std::int64_t>(weight + 1, 0);
  int downWinner = 0, upWinner = 0;
  const std::int64_t down =
      FirstChange(line, winner, downFirst - weight, -1, std::max<std::int64_t>(0, downFirst + 1),
                  atWeight, downWinner, rescorings);
  const std::int64_t up =
      FirstChange(line, winner, upFirst - weight, 1, std::max<std::int64_t>(0, 101 - upFirst),
                  atWeight, upWinner, rescorings);
  const std::int64_t downWeight = down < 0 ? -1 : downFirst - down;
  const std::int64_t upWeight = up < 0 ? -1 : upFirst + up;
  if (downWeight < 0 && upWeight < 0) return answer;
  // The nearer one; at equal distance the lower weight.
  const bool takeDown =
      downWeight >= 0 && (upWeight < 0 || weight - downWeight <= upWeight - weight);
  answer.Found = true;
  answer.NewWeight = static_cast<std::int16_t>(takeDown ? downWeight : upWeight);
  answer.Winner = takeDown ? downWinner : upWinner;
  return answer;
}

// The features shared out in chunks to threads that answer from the lines
// alone; a feature whose answer needs the engine is marked doubtful and
// settled afterwards on the calling thread, which alone may touch Calc.
struct WeightJob {
  const Analysis* Of = nullptr;
  std::vector<WeightAnswer>* Answers = nullptr;
  std::atomic<std::size_t> NextChunk{0};
  std::mutex ToleranceLock;
  double Tolerance = 0;
};

constexpr std::size_t WeightChunk = 1024;

void AnswerWeights(void* shared) {
  WeightJob& job = *static_cast<WeightJob*>(shared);
  const Analysis& analysis = *job.Of;
  std::vector<WeightAnswer>& answers = *job.Answers;
  double tolerance = 0;
  std::int64_t unused = 0;
  for (;;) {
    const std::size_t first = job.NextChunk.fetch_add(1) * WeightChunk;
    if (first >= answers.size()) break;
    const std::size_t end = std::min(answers.size(), first + WeightChunk);
    for (std::size_t f = first; f < end; ++f) {
      bool doubtful = false;
      auto noEngine = [&](std::int64_t) {
        doubtful = true;
        return analysis.Winner;
      };
      answers[f] = NearestWeight(analysis, f, tolerance, noEngine, unused);
      answers[f].Doubtful = doubtful;
    }
  }
  std::lock_guard<std::mutex> hold(job.ToleranceLock);
  job.Tolerance = std::max(job.Tolerance, tolerance);
}

// The changes, built from the answers in order of the size of the change
// (the features' own order among equal sizes), on threads.
struct ChangeJob {
  const Analysis* Of = nullptr;
  const std::vector<WeightAnswer>* Answers = nullptr;
  const std::vector<std::uint32_t>* Order = nullptr;  // features in the list's order
  std::vector<WeightChange>* Changes = nullptr;
  std::atomic<std::size_t> NextChunk{0};
};

void BuildWeightChanges(void* shared) {
  ChangeJob& job = *static_cast<ChangeJob*>(shared);
  const std::vector<std::uint32_t>& order = *job.Order;
  for (;;) {
    const std::size_t first = job.NextChunk.fetch_add(1) * WeightChunk;
    if (first >= order.size()) break;
    const std::size_t end = std::min(order.size(), first + WeightChunk);
    for (std::size_t k = first; k < end; ++k) {
      const WeightAnswer& answer = (*job.Answers)[order[k]];
      const FeatureNode* node = job.Of->Features[order[k]].Node;
      WeightChange& change = (*job.Changes)[k];
      change.Path = PathOf(node);
      change.Weight = node->Weight;
      change.NewWeight = answer.NewWeight;
      change.Winner = answer.Winner;
    }
  }
}

std::vector<WeightChange> WeightChanges(const Analysis& analysis, ExplainStatistics& statistics) {
  std::vector<WeightAnswer> answers(analysis.Features.size());
  WeightJob job;
  job.Of = &analysis;
  job.Answers = &answers;
  const std::size_t chunks = (answers.size() + WeightChunk - 1) / WeightChunk;
  OnThreads(ThreadsFor(chunks), AnswerWeights, &job);
  statistics.Tolerance = std::max(statistics.Tolerance, job.Tolerance);
  // The features with a change, by the size of the change, then in their
  // own order.
  std::vector<std::pair<std::int32_t, std::uint32_t>> bySize;
  for (std::size_t f = 0; f < answers.size(); ++f) {
    WeightAnswer& answer = answers[f];
    if (answer.Doubtful) {
      const Feature& feature = analysis.Features[f];
      double tolerance = 0;
      auto engine = [&](std::int64_t weight) { return RescoreWithWeight(analysis, feature, weight); };
      answer = NearestWeight(analysis, f, tolerance, engine, statistics.WeightRescorings);
    }
    if (answer.Found) {
      bySize.push_back({std::abs(answer.NewWeight - analysis.Features[f].Weight),
                        static_cast<std::uint32_t>(f)});
    }
  }
  std::sort(bySize.begin(), bySize.end());
  std::vector<std::uint32_t> order;
  order.reserve(bySize.size());
  for (const auto& entry : bySize) order.push_back(entry.second);
  std::vector<WeightChange> changes(order.size());
  ChangeJob build;
  build.Of = &analysis;
  build.Answers = &answers;
  build.Order = &order;
  build.Changes = &changes;
  OnThreads(ThreadsFor((order.size() + WeightChunk - 1) / WeightChunk), BuildWeightChanges, &build);
  return changes;
}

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

}  // namespace

namespace {

std::vector<Contribution> Contributions(const Analysis& analysis, const Panel& panel) {
  std::vector<Contribution> contributions;
  const int options = Plan.OptionCount;
  const double files = static_cast<double>(panel.Names.size());
  for (const Feature& feature : analysis.Features) {
    if (feature.Slot < 0) continue;
    Contribution contribution;
    contribution.Path = PathOf(feature.Node);
    contribution.Depth = feature.Depth + 1;
    contribution.Weight = feature.Node->Weight;
    for (int i = 0; i < options; ++i) {
      double share = panel.OwnSums[static_cast<std::size_t>(feature.Slot) * MaxOptions + i] / files;
      for (const FeatureNode* above = feature.Node->Parent; above != nullptr; above = above->Parent) {
        share = share * above->Weight / 100;
      }
      contribution.Scores.push_back(share);
    }
    contributions.push_back(std::move(contribution));
  }
  return contributions;
}

std::vector<OptionSpread> Spread(const Panel& panel, const std::vector<double>& averages) {
  std::vector<OptionSpread> spread;
  const double files = static_cast<double>(panel.Names.size());
  for (std::size_t i = 0; i < averages.size(); ++i) {
    OptionSpread option;
    option.Option = static_cast<int>(i) + 1;
    option.Mean = averages[i];
    option.Min = option.Max = panel.FileScores.front().Entries[i];
    double squares = 0;
    for (const ScoreArray& scores : panel.FileScores) {
      const double score = scores.Entries[i];
      option.Min = std::min(option.Min, score);
      option.Max = std::max(option.Max, score);
      squares += (score - option.Mean) * (score - option.Mean);
    }
    option.StandardDeviation = std::sqrt(squares / files);
    spread.push_back(option);
  }
  return spread;
}

std::vector<LeaveOneOut> LeftOut(const Panel& panel) {
  std::vector<LeaveOneOut> left;
  if (panel.Names.size() < 2) return left;
  for (std::size_t out = 0; out < panel.Names.size(); ++out) {
    std::vector<ScoreArray> others = panel.FileScores;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(out));
    left.push_back({panel.Names[out], EngineWinner(others)});
  }
  return left;
}

}  // namespace

Explanation ExplainRanking(int depth, ExplainStatistics* statistics) {
  ExplainStatistics unused;
  ExplainStatistics& counts = statistics != nullptr ? *statistics : unused;
  Explanation explanation;
  explanation.ContributionDepth = depth;
  const int options = Loaded.OptionCount;
  for (int i = 1; i <= options; ++i) explanation.OptionNames.push_back(Calc.Files.OptionNames[i]);

  Analysis analysis;
  // The plan has a step for every inner feature and knows the leaves.
  std::size_t featureCount = static_cast<std::size_t>(Plan.LeafCount);
  for (const ScoringStep& step : Plan.Steps) featureCount += step.LeafCount == 0;
  analysis.Features = FeaturesInPreorder(Loaded.TreeRoot, featureCount);
  for (const Feature& feature : analysis.Features) {
    if (feature.Leaf >= 0) analysis.Leaves.push_back(feature.Node);
  }
  std::int32_t slots = 0;
  OwnScoreRecord record;
  record.StepSlots = LinkSteps(analysis.Features, Plan, depth, slots);  // Own: one per thread
  analysis.Files = ReadPanel(analysis.Leaves, record, slots, explanation.Files);
  const Panel& panel = analysis.Files;
  if (panel.Names.empty()) return explanation;

  // The ranking exactly as the report forms it.
  for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = 0;
  for (const ScoreArray& scores : panel.FileScores) {
    for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = scores[i] + Calc.ScoreTotals[i];
  }
  Calc.ValuesFileCount = static_cast<std::int32_t>(panel.Names.size());
  std::copy(panel.ExactTotals, panel.ExactTotals + MaxOptions, Calc.ExactTotals);
  AverageScoreTotals();
  analysis.Averages.assign(Calc.ScoreTotals.Entries, Calc.ScoreTotals.Entries + options);
  RankOptions();
  for (int k = 1; k <= options; ++k) {
    const int option = Calc.RankOrder[k];
    explanation.Ranking.push_back({k, option, Calc.ScoreTotals[k], ExactAverage(option)});
  }
  analysis.Winner = options > 0 ? Calc.RankOrder[1] : 0;

  explanation.Contributions = Contributions(analysis, panel);
  if (options >= 2) {
    const int first = Calc.RankOrder[1] - 1, second = Calc.RankOrder[2] - 1;
    double widest = 0;
    for (const Contribution& contribution : explanation.Contributions) {
      if (contribution.Depth != 1) continue;
      const double gap = contribution.Scores[first] - contribution.Scores[second];
      if (gap > widest) {
        widest = gap;
        explanation.Separating = contribution.Path;
      }
    }
  }
  explanation.Spread = Spread(panel, analysis.Averages);
  for (const FileExplanation& file : explanation.Files) {
    if (file.Winner != analysis.Winner) explanation.Dissenting.push_back(file.File);
  }
  explanation.Margin = options >= 2 ? Calc.ScoreTotals[1] - Calc.ScoreTotals[2] : NotANumber;
  explanation.LeftOut = LeftOut(panel);
  if (options >= 2 && Plan.TreePresent) {
    FormLines(analysis);
    explanation.WeightChanges = WeightChanges(analysis, counts);
    explanation.ValueChanges = ValueChanges(analysis, counts);
  }
  return explanation;
}
