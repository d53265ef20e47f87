// The smallest changes of one value (one file, one leaf, one option) to a
// value from 0 to 100 that change the winner, over all files, leaves and
// options.
//
// Moving one value moves one option's averaged score along a line, by the
// same step in every file, so each leaf and option needs the same least
// change in every file: the value has to rise (or fall) by at least that
// much. A file's value then gives the nearest value from 0 to 100 that far
// away or farther, if there is one: a value stored outside 0 to 100 may be
// changed to one inside. One pass over the files finds, per leaf and
// option, the smallest such change and the earliest file that needs no
// more.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "engine/analysis.h"
#include "engine/ranking.h"
#include "engine/score_lines.h"
#include "engine/work_sharing.h"

namespace {

constexpr std::size_t ValueChangesShown = 5;
// No change of a 16-bit value to one from 0 to 100 is larger.
constexpr std::int32_t LargestChange = 32768 + 100;

// What every file needs to change the winner through one leaf and option.
struct CellNeed {
  std::size_t Cell;      // leaf x options + option - 1
  std::int32_t Least;    // a change this large or larger changes the winner
  // Changes from Doubtful up to Least - 1 lie within the rounding of a tie:
  // the engine decides them file by file. Doubtful == Least where there are
  // none (always, where the ranking is exact).
  std::int32_t Doubtful;
  std::int8_t Direction;  // the value has to rise (1) or fall (-1)
  std::int8_t Winner;     // the winner once it has
};

// Option `option`'s rank-1 rival: the winner's best other option (the
// first on equal scores), or the winner itself for any other option.
int Rival(const double* reals, const ExactWhole* exact, bool useExact, int options, int winner,
          int option) {
  if (option != winner) return winner;
  int best = 0;
  for (int o = 1; o <= options; ++o) {
    if (o == winner) continue;
    const bool better = best == 0 || (useExact ? exact[o - 1].Value > exact[best - 1].Value
                                               : reals[o - 1] > reals[best - 1]);
    if (better) best = o;
  }
  return best;
}

// In whole numbers: option o moves by `step` per unit of value. Another
// option needs T_o + d x step to take rank 1 from the winner W: a lead over
// T_W, or a tie where o comes first; the winner needs to fall behind its
// rival b the same way. With the gap G >= 0 that makes
// d >= G / |step| (a tie is enough) or d > G / |step|.
bool ExactNeed(const Analysis& analysis, std::size_t cell, const ExactWhole& step, CellNeed& need) {
  const int options = analysis.Plan.OptionCount;
  const int option = static_cast<int>(cell % options) + 1;
  const int winner = analysis.Winner;
  const ExactWhole* totals = analysis.ExactTotals;
  const int rival = Rival(nullptr, totals, true, options, winner, option);
  // The winner's lead over the option that has to overtake it, or over the
  // rival it has to fall behind.
  const int other = option == winner ? rival : option;
  const WholeNumber gap = totals[winner - 1].Value - totals[other - 1].Value;
  const WholeNumber size = step.Value < 0 ? -step.Value : step.Value;
  const bool tieEnough = option == winner ? rival < winner : option < winner;
  // The quotient in 64 bits where both fit, as most do.
  const WholeNumber quotient =
      FitsInt64(gap) && FitsInt64(size) ? WholeNumber{static_cast<std::int64_t>(gap) / static_cast<std::int64_t>(size)}
                                        : gap / size;
  const bool whole = quotient * size == gap;
  const WholeNumber least = std::max<WholeNumber>(1, tieEnough && whole ? quotient : quotient + 1);
  if (least > LargestChange) return false;
  const int sign = step.Value > 0 ? 1 : -1;
  need = {cell, static_cast<std::int32_t>(least), static_cast<std::int32_t>(least),
          static_cast<std::int8_t>(option == winner ? -sign : sign),
          static_cast<std::int8_t>(option == winner ? rival : option)};
  return true;
}

// In reals: the averaged scores along the line, with a bound on their
// rounding; the least change that certainly changes the winner, and the
// least that might.
bool RealNeed(const Analysis& analysis, std::size_t cell, double unit, double tolerance,
              CellNeed& need) {
  const int options = analysis.Plan.OptionCount;
  const int option = static_cast<int>(cell % options) + 1;
  const int winner = analysis.Winner;
  const double* averages = analysis.Averages.data();
  const int rival = Rival(averages, nullptr, false, options, winner, option);
  const double gap = option == winner ? averages[winner - 1] - averages[rival - 1]
                                      : averages[winner - 1] - averages[option - 1];
  const double size = std::fabs(unit);
  if ((gap - 2 * tolerance) / size > LargestChange) return false;
  const int direction = (option == winner) == (unit > 0) ? -1 : 1;
  ScoreLine line{averages, {}, options, tolerance};
  line.Slope[option - 1] = unit;
  auto at = [&](std::int64_t change, bool& certain) {
    return LineWinner(line, direction * change, certain);
  };
  auto mayChange = [&](std::int64_t change) {
    bool certain = false;
    return at(change, certain) != winner || !certain;
  };
  auto surelyChanges = [&](std::int64_t change) {
    bool certain = false;
    return at(change, certain) != winner && certain;
  };
  std::int64_t doubtful = std::max<std::int64_t>(1, static_cast<std::int64_t>((gap - 2 * tolerance) / size));
  while (doubtful > 1 && mayChange(doubtful - 1)) --doubtful;
  while (doubtful <= LargestChange && !mayChange(doubtful)) ++doubtful;
  if (doubtful > LargestChange) return false;
  std::int64_t least =
      std::max<std::int64_t>(doubtful, static_cast<std::int64_t>(std::ceil((gap + 2 * tolerance) / size)));
  while (least > doubtful && surelyChanges(least - 1)) --least;
  while (least <= LargestChange && !surelyChanges(least)) ++least;
  bool certain = false;
  const int newWinner = least <= LargestChange ? at(least, certain) : rival;
  need = {cell, static_cast<std::int32_t>(least), static_cast<std::int32_t>(doubtful),
          static_cast<std::int8_t>(direction), static_cast<std::int8_t>(newWinner)};
  return true;
}

// A need no file can fulfil with a change smaller than its least: where
// every value lies within 0 to 100 and the mean of the cell's values leaves
// room for its least change, some file fulfils it with that change
// exactly, which bounds the five smallest from above.
constexpr std::int32_t Unbounded = LargestChange + 1;

std::int32_t SureSize(const Analysis& analysis, const CellNeed& need) {
  if (analysis.Files.OutOfRange > 0) return Unbounded;
  const std::int64_t files = static_cast<std::int64_t>(analysis.Files.Names.size());
  const std::int64_t sum = analysis.Files.WholeSum(need.Cell);
  const bool room = need.Direction > 0 ? sum <= (100 - need.Least) * files : sum >= need.Least * files;
  return room ? need.Least : Unbounded;
}

// No value lies farther from one within 0 to 100 than this.
std::int32_t FarthestChange(const Analysis& analysis) {
  return analysis.Files.OutOfRange > 0 ? 100 + analysis.Files.LargestValue : 100;
}

// Keeps only the needs that can be among the five smallest: no change
// of a need is smaller than its doubtful start, and five needs are sure of
// a change no larger than the fifth of their sure sizes.
void KeepSmallest(const Analysis& analysis, std::vector<CellNeed>& needs) {
  std::vector<std::int32_t> sure;
  sure.reserve(needs.size());
  for (const CellNeed& need : needs) sure.push_back(SureSize(analysis, need));
  if (sure.size() < ValueChangesShown) return;
  std::nth_element(sure.begin(), sure.begin() + (ValueChangesShown - 1), sure.end());
  const std::int32_t fifth = sure[ValueChangesShown - 1];
  if (fifth == Unbounded) return;
  needs.erase(std::remove_if(needs.begin(), needs.end(),
                             [&](const CellNeed& need) { return need.Doubtful > fifth; }),
              needs.end());
}

// The cells that can change the winner, found on threads in chunks of
// leaves and joined in the leaves' order.
struct NeedJob {
  const Analysis* Of = nullptr;
  bool Exact = false;  // every changed panel is in range
  std::vector<std::vector<CellNeed>> Chunks;
  std::atomic<std::size_t> NextChunk{0};
  std::mutex ToleranceLock;
  double Tolerance = 0;
};

void FindNeeds(NeedJob& job) {
  const Analysis& analysis = *job.Of;
  const int options = analysis.Plan.OptionCount;
  const double files = static_cast<double>(analysis.Files.Names.size());
  const std::int32_t farthest = FarthestChange(analysis);
  double largestTolerance = 0;
  for (;;) {
    const std::size_t chunk = job.NextChunk.fetch_add(1);
    if (chunk >= job.Chunks.size()) break;
    std::vector<CellNeed>& needs = job.Chunks[chunk];
    const std::size_t end = std::min(analysis.Features.size(), (chunk + 1) * WeightChunk);
    std::size_t leaves = 0;
    for (std::size_t f = chunk * WeightChunk; f < end; ++f) leaves += analysis.Features[f].Leaf >= 0;
    needs.reserve(leaves * static_cast<std::size_t>(options));
    for (std::size_t f = chunk * WeightChunk; f < end; ++f) {
      const Feature& feature = analysis.Features[f];
      if (feature.Leaf < 0) continue;
      const std::size_t first = static_cast<std::size_t>(feature.Leaf) * options;
      CellNeed need{};
      const ExactWhole step = job.Exact ? ExactWhole{true, feature.Weight} * analysis.ExactReachOf(f) *
                                              analysis.LevelScale[static_cast<std::size_t>(feature.Depth)]
                                        : ExactWhole{false, 0};
      if (step.Known) {
        if (step.Value == 0) continue;
        for (int o = 0; o < options; ++o) {
          if (ExactNeed(analysis, first + o, step, need) && need.Least <= farthest) needs.push_back(need);
        }
        continue;
      }
      const double unit = feature.Weight * analysis.Reach[f] / 100 / files;
      if (unit == 0) continue;
      const double tolerance = RoundingBound(
          analysis.Operations, analysis.Magnitude + LargestChange * std::fabs(unit) * files);
      largestTolerance = std::max(largestTolerance, tolerance);
      for (int o = 0; o < options; ++o) {
        if (RealNeed(analysis, first + o, unit, tolerance, need) && need.Doubtful <= farthest) {
          needs.push_back(need);
        }
      }
    }
    KeepSmallest(analysis, needs);
  }
  std::lock_guard<std::mutex> hold(job.ToleranceLock);
  job.Tolerance = std::max(job.Tolerance, largestTolerance);
}

// The nearest value from 0 to 100 at least `change` away from `value` in
// the direction; -1 for none.
std::int32_t NewValue(std::int32_t value, std::int32_t change, int direction) {
  const std::int32_t target = direction > 0 ? std::max(value + change, 0) : std::min(value - change, 100);
  return target >= 0 && target <= 100 ? target : -1;
}

// A change the engine has to decide.
struct Doubt {
  std::int32_t Size;
  std::uint32_t Need;  // index into the needs
  std::uint32_t File;
  std::int16_t NewValue;
};

// Size and file packed so that the smaller size, then the earlier file,
// is the smaller number.
constexpr std::uint64_t Unset = std::numeric_limits<std::uint64_t>::max();
std::uint64_t Packed(std::int32_t size, std::size_t file) {
  return static_cast<std::uint64_t>(size) << 32 | static_cast<std::uint64_t>(file);
}

// Every file read once, side by side on threads; each keeps the smallest
// certain change per need (atomically, so the order of the files does not
// matter) and the changes the engine must decide. Where nothing is in
// doubt, the pass ends once the files read so far settle the five: no need
// has a smaller change than its least, so a need that has it from a file
// with only read files before it is final.
struct PassJob {
  const Analysis* Of = nullptr;
  const std::vector<CellNeed>* Needs = nullptr;
  std::vector<std::atomic<std::uint64_t>>* Best = nullptr;
  bool MayStopEarly = false;
  std::atomic<std::size_t> Next{0};
  std::size_t Limit = 0;  // files are taken below this one
  std::atomic<std::size_t> FirstFailure{0};
  std::vector<FileFailure> Failures;
  std::mutex DoubtLock;
  std::vector<Doubt> Doubts;
  std::mutex ReadLock;
  std::vector<bool> Read;      // per file
  std::size_t ReadBefore = 0;  // every file before this one is read
  std::atomic<bool> Settled{false};
};

// With every file before `readBefore` read: are the five smallest final,
// and can no other need come before them?
bool FiveSettled(const PassJob& job, std::size_t readBefore) {
  const std::vector<CellNeed>& needs = *job.Needs;
  struct Entry {
    std::uint64_t Key;  // size, then cell
    bool Final;
  };
  std::vector<Entry> entries;
  entries.reserve(needs.size());
  for (std::size_t n = 0; n < needs.size(); ++n) {
    const std::uint64_t best = (*job.Best)[n].load();
    const bool known = best != Unset;
    const std::int32_t size = known ? static_cast<std::int32_t>(best >> 32) : needs[n].Least;
    const bool final = known && size == needs[n].Least && (best & 0xFFFFFFFFu) < readBefore;
    entries.push_back({static_cast<std::uint64_t>(size) << 32 | n, final});
  }
  const std::size_t shown = std::min(entries.size(), ValueChangesShown);
  std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(shown), entries.end(),
                    [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
  for (std::size_t k = 0; k < shown; ++k) {
    if (!entries[k].Final) return false;
  }
  return true;
}

void NoteRead(PassJob& job, std::size_t f) {
  if (!job.MayStopEarly) return;
  std::lock_guard<std::mutex> hold(job.ReadLock);
  job.Read[f] = true;
  const std::size_t before = job.ReadBefore;
  while (job.ReadBefore < job.Read.size() && job.Read[job.ReadBefore]) ++job.ReadBefore;
  if (job.ReadBefore != before && FiveSettled(job, job.ReadBefore)) job.Settled = true;
}

void PassOverFiles(PassJob& job) {
  const std::vector<std::string>& names = job.Of->Files.Names;
  const std::vector<CellNeed>& needs = *job.Needs;
  ScoringScratch scratch;
  std::vector<Doubt> doubts;
  for (;;) {
    if (job.Settled) break;
    // Taken only while below the limit, so that none is skipped when the
    // limit rises.
    std::size_t f = job.Next.load();
    do {
      if (f >= job.Limit) break;
    } while (!job.Next.compare_exchange_weak(f, f + 1));
    if (f >= job.Limit || f > job.FirstFailure.load()) break;
    const FileFailure failure = ReadValuesFile(names[f], job.Of->Plan, scratch);
    if (failure.Code != 0) {
      job.Failures[f] = failure;
      std::size_t seen = job.FirstFailure.load();
      while (f < seen && !job.FirstFailure.compare_exchange_weak(seen, f)) {
      }
      break;
    }
    for (std::size_t n = 0; n < needs.size(); ++n) {
      const CellNeed& need = needs[n];
      const std::int32_t value = scratch.Values[need.Cell];
      const std::int32_t target = NewValue(value, need.Least, need.Direction);
      if (target >= 0) {
        const std::uint64_t key = Packed(std::abs(target - value), f);
        std::atomic<std::uint64_t>& best = (*job.Best)[n];
        std::uint64_t seen = best.load(std::memory_order_relaxed);
        while (key < seen && !best.compare_exchange_weak(seen, key, std::memory_order_relaxed)) {
        }
      }
      // The new values from 0 to 100 whose change lies in the doubtful
      // stretch, nearest first; all of them nearer than the certain one.
      if (need.Doubtful < need.Least) {
        const std::int32_t nearest = std::clamp(value + need.Direction * need.Doubtful, 0, 100);
        const std::int32_t farthest = std::clamp(value + need.Direction * (need.Least - 1), 0, 100);
        for (std::int32_t v = nearest;; v += need.Direction) {
          const std::int32_t size = std::abs(v - value);
          if (size >= need.Doubtful && size < need.Least && (v - value) * need.Direction > 0) {
            doubts.push_back({size, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(f),
                              static_cast<std::int16_t>(v)});
          }
          if (v == farthest) break;
        }
      }
    }
    NoteRead(job, f);
  }
  std::lock_guard<std::mutex> hold(job.DoubtLock);
  job.Doubts.insert(job.Doubts.end(), doubts.begin(), doubts.end());
}

// One file scored again with one value changed, the panel ranked by the
// engine.
int RescoreWithValue(const Analysis& analysis, std::size_t file, std::size_t cell,
                     std::int64_t value) {
  ScoringScratch scratch;
  if (!ReadValuesAgain(analysis, analysis.Files.Names[file], analysis.Plan, scratch)) return analysis.Winner;
  scratch.Values[cell] = static_cast<std::int16_t>(value);
  std::vector<ScoreArray> scores = analysis.Files.FileScores;
  std::vector<ExactWhole> exact = analysis.Files.FileExact;
  scores[file] = ScoreChain(analysis.Plan, scratch.Values.data(), scratch);
  std::copy(scratch.Exact, scratch.Exact + analysis.Plan.OptionCount,
            exact.begin() + static_cast<std::ptrdiff_t>(file * analysis.Plan.OptionCount));
  return EngineWinner(analysis.Plan, scores, exact);
}

// Small, since there is one per need.
struct Found {
  std::int32_t Size = 0;
  std::uint32_t File = 0;
  std::int16_t NewValue = -1;  // -1: the certain change, found from the file's value
  std::int8_t Winner = 0;
  bool Known = false;
};

}  // namespace

std::vector<ValueChange> ValueChanges(const Analysis& analysis, ExplainStatistics& statistics) {
  const int options = analysis.Plan.OptionCount;
  const std::size_t files = analysis.Files.Names.size();
  NeedJob job;
  job.Of = &analysis;
  // Where the ranking is exact, every panel with one value changed to one
  // from 0 to 100 keeps the scoring's sums within the bound of files x
  // largest |value| x the sum of |weight x bound|.
  // Four times that bound in range leaves room for the gaps between
  // options and the least changes formed from them.
  job.Exact = analysis.ExactRanking &&
              (ExactWhole{true, 4 * static_cast<WholeNumber>(files)} *
               ExactWhole{true, std::max(analysis.Files.LargestValue, 100)} * analysis.TotalBound)
                  .Known;
  job.Chunks.resize((analysis.Features.size() + WeightChunk - 1) / WeightChunk);
  OnThreads(ThreadsFor(analysis.Plan.ThreadLimit, job.Chunks.size(), FeatureChunksPerThread), [&] { FindNeeds(job); });
  statistics.Tolerance = std::max(statistics.Tolerance, job.Tolerance);
  std::vector<CellNeed> needs;
  std::size_t count = 0;
  for (const std::vector<CellNeed>& chunk : job.Chunks) count += chunk.size();
  needs.reserve(count);
  for (const std::vector<CellNeed>& chunk : job.Chunks) needs.insert(needs.end(), chunk.begin(), chunk.end());
  job.Chunks.clear();
  KeepSmallest(analysis, needs);
  if (needs.empty()) return {};

  std::vector<std::atomic<std::uint64_t>> best(needs.size());
  for (std::atomic<std::uint64_t>& entry : best) entry.store(Unset);
  PassJob pass;
  pass.Of = &analysis;
  pass.Needs = &needs;
  pass.Best = &best;
  pass.FirstFailure = files;
  pass.Failures.assign(files, FileFailure{});
  pass.MayStopEarly = std::all_of(needs.begin(), needs.end(),
                                  [](const CellNeed& need) { return need.Doubtful == need.Least; });
  pass.Read.assign(files, false);
  // Where the pass may stop early, the first file alone often settles the
  // five (on an exact tie every value's least change is one step), so it
  // is read before the others are shared out.
  if (pass.MayStopEarly) {
    pass.Limit = 1;
    OnThreads(1, [&] { PassOverFiles(pass); });
  }
  if (!pass.Settled && pass.FirstFailure.load() == files) {
    pass.Limit = files;
    OnThreads(ThreadsFor(analysis.Plan.ThreadLimit, files - pass.Next.load()), [&] { PassOverFiles(pass); });
  }
  const std::size_t failed = pass.FirstFailure.load();
  if (failed < files) {
    if (!Failed(analysis.Failure)) analysis.Failure = pass.Failures[failed];
    return {};
  }

  // Per need, the certain change found; then the doubtful ones that would
  // be smaller, smallest first, until the engine confirms one.
  std::vector<Found> found(needs.size());
  for (std::size_t n = 0; n < needs.size(); ++n) {
    const std::uint64_t key = best[n].load();
    if (key == Unset) continue;
    found[n] = {static_cast<std::int32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xFFFFFFFFu), -1,
                needs[n].Winner, true};
  }
  std::sort(pass.Doubts.begin(), pass.Doubts.end(), [](const Doubt& a, const Doubt& b) {
    return a.Size != b.Size ? a.Size < b.Size : a.Need != b.Need ? a.Need < b.Need : a.File < b.File;
  });
  std::vector<bool> settled(needs.size(), false);
  for (const Doubt& doubt : pass.Doubts) {
    const Found& current = found[doubt.Need];
    if (settled[doubt.Need] ||
        (current.Known && Packed(current.Size, current.File) <= Packed(doubt.Size, doubt.File))) {
      continue;
    }
    const int winner = RescoreWithValue(analysis, doubt.File, needs[doubt.Need].Cell, doubt.NewValue);
    ++statistics.ValueRescorings;
    if (winner == analysis.Winner) continue;
    found[doubt.Need] = {doubt.Size, doubt.File, doubt.NewValue, static_cast<std::int8_t>(winner), true};
    settled[doubt.Need] = true;
  }

  // The five smallest, by size, then leaf and option.
  std::vector<std::size_t> order;
  order.reserve(needs.size());
  for (std::size_t n = 0; n < needs.size(); ++n) {
    if (found[n].Known) order.push_back(n);
  }
  auto before = [&](std::size_t a, std::size_t b) {
    return found[a].Size != found[b].Size ? found[a].Size < found[b].Size : needs[a].Cell < needs[b].Cell;
  };
  const std::size_t shown = std::min(order.size(), ValueChangesShown);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(), before);
  order.resize(shown);

  // The values themselves, from the files that hold them.
  std::vector<ValueChange> changes;
  ScoringScratch scratch;
  std::size_t read = files;  // the file whose values the scratch holds
  for (std::size_t n : order) {
    const CellNeed& need = needs[n];
    const Found& change = found[n];
    if (change.File != read && !ReadValuesAgain(analysis, analysis.Files.Names[change.File], analysis.Plan, scratch)) {
      return {};
    }
    read = change.File;
    const std::int16_t value = scratch.Values[need.Cell];
    ValueChange entry;
    entry.File = analysis.Files.Names[change.File];
    entry.Feature = static_cast<std::int32_t>(analysis.LeafFeatures[need.Cell / options]);
    entry.Option = static_cast<int>(need.Cell % options) + 1;
    entry.Value = value;
    entry.NewValue = change.NewValue >= 0
                         ? change.NewValue
                         : static_cast<std::int16_t>(NewValue(value, need.Least, need.Direction));
    entry.Winner = change.Winner;
    changes.push_back(std::move(entry));
  }
  return changes;
}
