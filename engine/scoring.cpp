#include "engine/scoring.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/values_layout.h"
#include "platform/byte_file.h"
#include "platform/directory.h"
#include "platform/run_status.h"
#include "platform/worker_thread.h"

// Values are read straight from the file into 16-bit integers.
static_assert(std::endian::native == std::endian::little);

// In reverse pre-order a node's next sibling comes directly before it, so a
// leaf that has a next sibling extends the run just made when that run is at
// its depth; a list's last feature always starts a new step.
ScoringPlan MakeScoringPlan(const FeatureShapes& order, std::uint8_t optionCount) {
  ScoringPlan plan;
  plan.OptionCount = optionCount;
  if (order.empty()) return plan;
  plan.TreePresent = true;
  for (const FeatureShape& shape : order) {
    if (shape.Leaf) plan.LeafWeights.push_back(shape.Weight);
    plan.Depths = std::max(plan.Depths, shape.Depth + 1);
  }
  plan.LeafCount = static_cast<std::int64_t>(plan.LeafWeights.size());
  std::int64_t leaf = plan.LeafCount;
  // A run ends where its sums of value x weight could leave 32 bits; the
  // walk's sums then go on in the next step exactly as within one.
  std::int64_t runReach = 0;
  for (std::size_t k = order.size(); k-- > 0;) {
    const FeatureShape& shape = order[k];
    if (!shape.Leaf) {
      plan.Steps.push_back({shape.Depth, 0, 0, shape.Weight, shape.Last});
      continue;
    }
    --leaf;
    ScoringStep* previous = plan.Steps.empty() ? nullptr : &plan.Steps.back();
    // What one more leaf can add to the run's sums of value x weight.
    const std::int64_t reach = std::int64_t{32768} * std::abs(static_cast<int>(shape.Weight));
    if (!shape.Last && previous != nullptr && previous->LeafCount > 0 &&
        previous->Depth == shape.Depth && runReach + reach <= INT32_MAX) {
      ++previous->LeafCount;
      previous->FirstLeaf = leaf;
      runReach += reach;
    } else {
      plan.Steps.push_back({shape.Depth, 1, leaf, 0, shape.Last});
      runReach = reach;
    }
  }
  FillRunFactors(plan);
  return plan;
}

ScoringPlan MakeScoringPlan(const FeatureNode* root, std::uint8_t optionCount) {
  return MakeScoringPlan(TreeShapes(root), optionCount);
}

// The steps from the back are the tree in pre-order, each run at its first
// leaf: an inner feature sets the product of the weights for the depth
// below it, and a run takes the product at its own depth.
void FillRunFactors(ScoringPlan& plan) {
  plan.RunFactors.assign(plan.Steps.size(), ExactWhole{});
  if (plan.Depths == 0) return;
  // levelScale[d]: 100 for every level below depth d.
  std::vector<ExactWhole> levelScale(static_cast<std::size_t>(plan.Depths));
  levelScale[plan.Depths - 1] = {true, 1};
  for (std::int32_t d = plan.Depths - 1; d > 0; --d) {
    levelScale[d - 1] = levelScale[d] * ExactWhole{true, 100};
  }
  std::vector<ExactWhole> above(static_cast<std::size_t>(plan.Depths) + 1);
  above[0] = {true, 1};
  for (std::size_t s = plan.Steps.size(); s-- > 0;) {
    const ScoringStep& step = plan.Steps[s];
    if (step.LeafCount == 0) {
      above[step.Depth + 1] = above[step.Depth] * ExactWhole{true, step.Weight};
    } else {
      plan.RunFactors[s] = above[step.Depth] * levelScale[step.Depth];
    }
  }
}

namespace {

// A leaf's own score, product / 100 correctly rounded, by division or by
// fused multiply-adds, which give the same double and are much faster:
// q = p x 0.01 is within an ulp of p / 100, so r = p - 100q is exact in an
// fma, and q + r x 0.01 lies within 2^-53 ulp of p / 100. An integer p with
// |p| < 2^31 puts p / 100 either on a double or at least 1/400 ulp away from
// every midpoint between two doubles, so that value rounds to the correctly
// rounded quotient. (Checked for every |p| <= 2^30; all products of two
// 16-bit numbers lie in that range.)
template <bool Fused>
[[gnu::always_inline]] inline double LeafQuotient(std::int32_t product) {
  const double p = product;
  if constexpr (Fused) {
    const double q = p * 0.01;
    const double r = __builtin_fma(-q, 100.0, p);
    return __builtin_fma(r, 0.01, q);
  } else {
    return p / 100.0;
  }
}

constexpr int WholeLaneCount = 8;
typedef std::int32_t WholeLanes __attribute__((vector_size(WholeLaneCount * 4)));

// Adds a run's sums of value x weight, times its factor, to the exact
// scores. A factor within 64 bits makes each share one exact
// multiplication; only the general case checks it.
template <int Options>
[[gnu::always_inline]] inline void AddRunShares(const std::int32_t* whole, const ExactWhole& factor,
                                                ExactWhole* exact) {
  const std::int64_t small = static_cast<std::int64_t>(factor.Value);
  if (factor.Known && small == factor.Value) {
    for (int i = 0; i < Options; ++i) {
      const WholeNumber share = static_cast<WholeNumber>(whole[i]) * small;
      exact[i].Known = exact[i].Known && !__builtin_add_overflow(exact[i].Value, share, &exact[i].Value);
    }
    return;
  }
  for (int i = 0; i < Options; ++i) {
    if (whole[i] != 0) exact[i] = exact[i] + ExactWhole{true, whole[i]} * factor;
  }
}

// One run of sibling leaves added into `run`, from its last leaf to its
// first, with its share of the exact scores; with RecordLeaves, each leaf's
// own score also goes to its slot (the run's leaves have consecutive slots,
// its first leaf first). The plan keeps every run's sums of value x weight
// within 32 bits. They are kept in one vector of eight (the compiler would
// otherwise keep eight scalars and take each product out of its vector)
// and the ninth beside it; lanes past the option count add 0.
template <int Options, bool Fused, bool RecordLeaves>
[[gnu::always_inline]] inline void WalkLeafRun(const ScoringPlan& plan, const ScoringStep& step,
                                               const std::int16_t* values, double* run,
                                               const ExactWhole& factor, ExactWhole* exact,
                                               double* own) {
  const std::int64_t end = step.FirstLeaf + step.LeafCount;
  const std::int16_t* weight = plan.LeafWeights.data() + end;
  const std::int16_t* value = values + end * Options;
  WholeLanes low = {};
  std::int32_t ninth = 0;
  for (std::int32_t j = step.LeafCount; j > 0; --j) {
    --weight;
    value -= Options;
    const std::int32_t w = *weight;
    std::int32_t products[WholeLaneCount + 1] = {};
    for (int i = 0; i < Options; ++i) products[i] = value[i] * w;
    if constexpr (RecordLeaves) {
      double* leafOwn = own + static_cast<std::size_t>(j - 1) * Options;
      for (int i = 0; i < Options; ++i) leafOwn[i] = LeafQuotient<Fused>(products[i]);
    }
    for (int i = 0; i < Options; ++i) run[i] = LeafQuotient<Fused>(products[i]) + run[i];
    WholeLanes lanes;
    std::memcpy(&lanes, products, sizeof lanes);
    low += lanes;
    ninth += products[WholeLaneCount];
  }
  std::int32_t whole[WholeLaneCount + 1];
  std::memcpy(whole, &low, sizeof low);
  whole[WholeLaneCount] = ninth;
  AddRunShares<Options>(whole, factor, exact);
}

// An unrecorded run of a recording walk, compiled on its own: inlined into
// the larger recording walk, the compiler gives the loop scalar registers
// and it runs several times slower. The fused form needs the processor
// level of the fused walk.
template <int Options>
[[gnu::noinline]] void WalkLeafRunDivided(const ScoringPlan& plan, const ScoringStep& step,
                                          const std::int16_t* values, double* run,
                                          const ExactWhole& factor, ExactWhole* exact) {
  WalkLeafRun<Options, false, false>(plan, step, values, run, factor, exact, nullptr);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int Options>
[[gnu::noinline, gnu::target("arch=x86-64-v3")]] void WalkLeafRunFused(
    const ScoringPlan& plan, const ScoringStep& step, const std::int16_t* values, double* run,
    const ExactWhole& factor, ExactWhole* exact) {
  WalkLeafRun<Options, true, false>(plan, step, values, run, factor, exact, nullptr);
}
#else
template <int Options>
void WalkLeafRunFused(const ScoringPlan& plan, const ScoringStep& step, const std::int16_t* values,
                      double* run, const ExactWhole& factor, ExactWhole* exact) {
  WalkLeafRunDivided<Options>(plan, step, values, run, factor, exact);
}
#endif

// The walk for a fixed option count, so that the per-option loops unroll.
// A list's accumulator starts as -0.0, the exact identity of addition, so
// its last feature's own score enters unchanged. Beside the reals, each run
// of leaves sums its products value x weight as whole numbers, which its
// factor turns into the run's share of the exact score. A recording walk
// also writes the own scores of the steps that have a slot (OwnScoreRecord);
// a run without one takes the same loop as an unrecorded walk.
template <int Options, bool Fused, bool Record>
[[gnu::always_inline]] inline ScoreArray Walk(const ScoringPlan& plan, const std::int16_t* values,
                                              double* accumulators, ExactWhole* exact,
                                              const OwnScoreRecord* record) {
  for (int i = 0; i < Options; ++i) exact[i] = ExactWhole{};
  const ExactWhole* factor = plan.RunFactors.data();
  for (std::size_t s = 0; s < plan.Steps.size(); ++s) {
    const ScoringStep& step = plan.Steps[s];
    double* own = nullptr;
    if constexpr (Record) {
      const std::int32_t slot = record->StepSlots[s];
      if (slot >= 0) own = record->Own + static_cast<std::size_t>(slot) * Options;
    }
    double* sum = accumulators + static_cast<std::size_t>(step.Depth) * MaxOptions;
    double run[Options];
    for (int i = 0; i < Options; ++i) run[i] = step.StartsList ? -0.0 : sum[i];
    if (step.LeafCount > 0) {
      if constexpr (!Record) {
        WalkLeafRun<Options, Fused, false>(plan, step, values, run, *factor, exact, nullptr);
      } else if (own != nullptr) {
        WalkLeafRun<Options, Fused, true>(plan, step, values, run, *factor, exact, own);
      } else if constexpr (Fused) {
        WalkLeafRunFused<Options>(plan, step, values, run, *factor, exact);
      } else {
        WalkLeafRunDivided<Options>(plan, step, values, run, *factor, exact);
      }
    } else {
      const double* children = sum + MaxOptions;
      const double w = step.Weight;
      if (Record && own != nullptr) {
        for (int i = 0; i < Options; ++i) {
          own[i] = (children[i] * w) / 100.0;
          run[i] = own[i] + run[i];
        }
      } else {
        for (int i = 0; i < Options; ++i) run[i] = (children[i] * w) / 100.0 + run[i];
      }
    }
    for (int i = 0; i < Options; ++i) sum[i] = run[i];
    ++factor;
  }
  ScoreArray result{};
  for (int i = 0; i < Options; ++i) result.Entries[i] = accumulators[i];
  return result;
}

template <bool Fused, bool Record>
[[gnu::always_inline]] inline ScoreArray WalkAnyCount(const ScoringPlan& plan,
                                                      const std::int16_t* values,
                                                      double* accumulators, ExactWhole* exact,
                                                      const OwnScoreRecord* record) {
  switch (plan.OptionCount) {
    case 1: return Walk<1, Fused, Record>(plan, values, accumulators, exact, record);
    case 2: return Walk<2, Fused, Record>(plan, values, accumulators, exact, record);
    case 3: return Walk<3, Fused, Record>(plan, values, accumulators, exact, record);
    case 4: return Walk<4, Fused, Record>(plan, values, accumulators, exact, record);
    case 5: return Walk<5, Fused, Record>(plan, values, accumulators, exact, record);
    case 6: return Walk<6, Fused, Record>(plan, values, accumulators, exact, record);
    case 7: return Walk<7, Fused, Record>(plan, values, accumulators, exact, record);
    case 8: return Walk<8, Fused, Record>(plan, values, accumulators, exact, record);
    case 9: return Walk<9, Fused, Record>(plan, values, accumulators, exact, record);
    default: return ScoreArray{};
  }
}

template <bool Record>
ScoreArray WalkDivided(const ScoringPlan& plan, const std::int16_t* values, double* accumulators,
                       ExactWhole* exact, const OwnScoreRecord* record) {
  return WalkAnyCount<false, Record>(plan, values, accumulators, exact, record);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VORN_FUSED_WALK 1

template <bool Record>
[[gnu::target("arch=x86-64-v3")]] ScoreArray WalkFused(const ScoringPlan& plan,
                                                       const std::int16_t* values,
                                                       double* accumulators, ExactWhole* exact,
                                                       const OwnScoreRecord* record) {
  return WalkAnyCount<true, Record>(plan, values, accumulators, exact, record);
}

[[gnu::target("arch=x86-64-v3")]] double FusedQuotient(std::int32_t product) {
  return LeafQuotient<true>(product);
}

bool FusedAvailable() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}
#endif

}  // namespace

double ScoringQuotient(std::int32_t product) {
#ifdef VORN_FUSED_WALK
  if (FusedAvailable()) return FusedQuotient(product);
#endif
  return LeafQuotient<false>(product);
}

ScoreArray ScoreChain(const ScoringPlan& plan, const std::int16_t* values,
                      ScoringScratch& scratch) {
  scratch.Accumulators.resize(static_cast<std::size_t>(plan.Depths) * MaxOptions);
  double* accumulators = scratch.Accumulators.data();
#ifdef VORN_FUSED_WALK
  if (FusedAvailable()) return WalkFused<false>(plan, values, accumulators, scratch.Exact, nullptr);
#endif
  return WalkDivided<false>(plan, values, accumulators, scratch.Exact, nullptr);
}

ScoreArray ScoreChainRecording(const ScoringPlan& plan, const std::int16_t* values,
                               ScoringScratch& scratch, const OwnScoreRecord& record) {
  scratch.Accumulators.resize(static_cast<std::size_t>(plan.Depths) * MaxOptions);
  double* accumulators = scratch.Accumulators.data();
#ifdef VORN_FUSED_WALK
  if (FusedAvailable()) return WalkFused<true>(plan, values, accumulators, scratch.Exact, &record);
#endif
  return WalkDivided<true>(plan, values, accumulators, scratch.Exact, &record);
}

RunStatus ListValuesFiles(int directory, std::vector<Text>& names) {
  if (int error = ListMatchingEntries(directory, "*.VAL", names)) return {error, "FindFirst in *.VAL"};
  return {};
}

FileFailure ReadValuesFile(const Text& name, const ScoringPlan& plan, ScoringScratch& scratch) {
  const Text loadPlace = "LoadValuesFile in " + name;
  ByteFile file;
  if (int error = OpenFileAt(file, plan.Directory, name, FileAccess::ReadOnly)) return {error, loadPlace};
  ValuesHeader header;
  FileFailure failure;
  if (int error = ReadValuesHeader(file, header)) {
    failure = {error, loadPlace};
  } else {
    scratch.Owner = header.Owner;
  }
  const std::size_t count =
      plan.TreePresent ? static_cast<std::size_t>(plan.LeafCount) * plan.OptionCount : 0;
  if (failure.Code == 0 && plan.TreePresent) {
    scratch.Values.resize(count);
    if (int error = ReadBytes(file, scratch.Values.data(), count * sizeof(std::int16_t))) {
      failure = {error, "ReadTreeValues in " + name};
    }
  }
  scratch.SurplusBytes = 0;
  struct stat status {};
  if (failure.Code == 0 && fstat(file.Descriptor, &status) == 0) {
    const std::int64_t used = static_cast<std::int64_t>(header.ValuesStart + count * sizeof(std::int16_t));
    scratch.SurplusBytes = std::max<std::int64_t>(0, status.st_size - used);
  }
  const int closed = CloseFile(file);
  if (failure.Code == 0 && closed != 0) failure = {closed, loadPlace};
  return failure;
}
