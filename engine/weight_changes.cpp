// The nearest whole-number weight of each feature at which the winner
// changes, all other weights as they are.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "engine/analysis.h"
#include "engine/score_lines.h"
#include "engine/work_sharing.h"

namespace {

// A feature that holds every leaf scores exactly 0 at weight 0, for every
// option in every file, and the first option wins that tie: a chain's
// every level at weight 0 needs no rescoring.
bool AllZeroAt(const Analysis& analysis, std::size_t f, std::int64_t weight) {
  return weight == 0 && analysis.SubtreeLeaves[f] == analysis.Plan.LeafCount;
}

// Every file again with one weight changed, ranked by the engine.
int RescoreWithWeight(const Analysis& analysis, std::size_t f, std::int64_t weight) {
  const Feature& feature = analysis.Features[f];
  if (AllZeroAt(analysis, f, weight)) return 1;
  ScoringPlan plan = analysis.Plan;
  if (feature.Leaf >= 0) {
    plan.LeafWeights[static_cast<std::size_t>(feature.Leaf)] = static_cast<std::int16_t>(weight);
  } else {
    plan.Steps[static_cast<std::size_t>(feature.Step)].Weight = static_cast<std::int16_t>(weight);
    FillRunFactors(plan);
  }
  ScoringScratch scratch;
  std::vector<ScoreArray> scores;
  std::vector<ExactWhole> exact;
  for (const std::string& name : analysis.Files.Names) {
    if (!ReadValuesAgain(analysis, name, plan, scratch)) return analysis.Winner;
    scores.push_back(ScoreChain(plan, scratch.Values.data(), scratch));
    exact.insert(exact.end(), scratch.Exact, scratch.Exact + plan.OptionCount);
  }
  return EngineWinner(analysis.Plan, scores, exact);
}

// The nearest weight of one feature at which the winner changes, as the
// lines give it; `rescore` settles a weight the lines leave in doubt.
struct WeightAnswer {
  bool Found = false;
  bool Doubtful = false;  // the lines could not settle it without the engine
  std::int16_t NewWeight = 0;
  int Winner = 0;
};

// The averaged scores along the feature's weight, in reals, with the bound
// of their rounding.
ScoreLine WeightLine(const Analysis& analysis, std::size_t f) {
  const int options = analysis.Plan.OptionCount;
  ScoreLine line{analysis.Averages.data(), {}, options, 0};
  for (int i = 0; i < options; ++i) line.Slope[i] = analysis.Inner(f, i) * analysis.Reach[f] / 100;
  const double reach = analysis.AbsoluteInner[f] * analysis.AbsoluteReach[f] / 100;
  line.Tolerance = RoundingBound(analysis.Operations, analysis.Magnitude + 101 * reach);
  return line;
}

// Most features cannot close the gap to the winner at any weight from 0 to
// 100: each lead is linear in the weight, so its ends tell, unless they lie
// within `margin` tolerances of a tie.
bool MayReach(const Analysis& analysis, const ScoreLine& line, std::int64_t weight, double margin) {
  const int winner = analysis.Winner;
  const double lowest = static_cast<double>(0 - weight), highest = static_cast<double>(100 - weight);
  for (int o = 1; o <= line.Options; ++o) {
    if (o == winner) continue;
    const double gap = analysis.Averages[o - 1] - analysis.Averages[winner - 1];
    const double slope = line.Slope[o - 1] - line.Slope[winner - 1];
    if (std::max(gap + lowest * slope, gap + highest * slope) > -margin * line.Tolerance) return true;
  }
  return false;
}

// The nearest weight in whole numbers, where the ranking is exact and every
// panel with the feature's weight anywhere from 0 to 100 stays in range:
// its exact scores are the totals plus the change of weight times the
// feature's slope (its reach times its inner sums). False where the whole
// numbers cannot settle it.
bool ExactNearestWeight(const Analysis& analysis, std::size_t f, WeightAnswer& answer) {
  if (!analysis.ExactRanking) return false;
  const int options = analysis.Plan.OptionCount;
  const Feature& feature = analysis.Features[f];
  const std::int64_t weight = feature.Weight;
  // The lines in reals rule out most features at once, farther from a tie
  // than their rounding can reach.
  if (!MayReach(analysis, WeightLine(analysis, f), weight, 4)) {
    answer = WeightAnswer{};
    return true;
  }
  const ExactWhole reach = analysis.ExactReachOf(f);
  // The largest |score| any such panel can reach, as the scoring's own sums
  // are bounded: files x largest |value| x the sum of |weight x bound|, with
  // the feature's weight at its largest.
  const ExactWhole rise{true, std::max<std::int64_t>(0, 100 - std::abs(weight))};
  const ExactWhole largest{true, std::max(analysis.Files.LargestValue, 1)};
  const ExactWhole bound =
      ExactWhole{true, static_cast<WholeNumber>(analysis.Files.Names.size())} * largest *
      (analysis.TotalBound + rise * Absolute(reach) * analysis.ExactBoundOf(f));
  if (!bound.Known) return false;
  ExactWhole slope[MaxOptions];
  for (int i = 0; i < options; ++i) {
    slope[i] = reach * analysis.ExactInnerOf(f, i);
    if (!slope[i].Known) return false;
  }
  const std::int64_t downFirst = std::min<std::int64_t>(weight - 1, 100);
  const std::int64_t upFirst = std::max<std::int64_t>(weight + 1, 0);
  int downWinner = 0, upWinner = 0;
  bool inRange = true;
  const std::int64_t down =
      FirstExactChange(analysis.ExactTotals, slope, options, analysis.Winner, downFirst - weight, -1,
                       std::max<std::int64_t>(0, downFirst + 1), downWinner, inRange);
  const std::int64_t up =
      FirstExactChange(analysis.ExactTotals, slope, options, analysis.Winner, upFirst - weight, 1,
                       std::max<std::int64_t>(0, 101 - upFirst), upWinner, inRange);
  if (!inRange) return false;
  answer = WeightAnswer{};
  const std::int64_t downWeight = down < 0 ? -1 : downFirst - down;
  const std::int64_t upWeight = up < 0 ? -1 : upFirst + up;
  if (downWeight < 0 && upWeight < 0) return true;
  const bool takeDown =
      downWeight >= 0 && (upWeight < 0 || weight - downWeight <= upWeight - weight);
  answer.Found = true;
  answer.NewWeight = static_cast<std::int16_t>(takeDown ? downWeight : upWeight);
  answer.Winner = takeDown ? downWinner : upWinner;
  return true;
}

template <typename Rescore>
WeightAnswer NearestWeight(const Analysis& analysis, std::size_t f, double& tolerance,
                           Rescore rescore, std::int64_t& rescorings) {
  WeightAnswer answer;
  const int winner = analysis.Winner;
  const std::int64_t weight = analysis.Features[f].Weight;
  const ScoreLine line = WeightLine(analysis, f);
  tolerance = std::max(tolerance, line.Tolerance);
  if (!MayReach(analysis, line, weight, 2)) return answer;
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

void AnswerWeights(WeightJob& job) {
  const Analysis& analysis = *job.Of;
  std::vector<WeightAnswer>& answers = *job.Answers;
  double tolerance = 0;
  std::int64_t unused = 0;
  for (;;) {
    const std::size_t first = job.NextChunk.fetch_add(1) * WeightChunk;
    if (first >= answers.size()) break;
    const std::size_t end = std::min(answers.size(), first + WeightChunk);
    for (std::size_t f = first; f < end; ++f) {
      if (ExactNearestWeight(analysis, f, answers[f])) continue;
      bool doubtful = false;
      auto noEngine = [&](std::int64_t newWeight) {
        if (AllZeroAt(analysis, f, newWeight)) return 1;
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

void BuildWeightChanges(ChangeJob& job) {
  const std::vector<std::uint32_t>& order = *job.Order;
  for (;;) {
    const std::size_t first = job.NextChunk.fetch_add(1) * WeightChunk;
    if (first >= order.size()) break;
    const std::size_t end = std::min(order.size(), first + WeightChunk);
    for (std::size_t k = first; k < end; ++k) {
      const WeightAnswer& answer = (*job.Answers)[order[k]];
      WeightChange& change = (*job.Changes)[k];
      change.Feature = static_cast<std::int32_t>(order[k]);
      change.Weight = job.Of->Features[order[k]].Weight;
      change.NewWeight = answer.NewWeight;
      change.Winner = answer.Winner;
    }
  }
}

}  // namespace

std::vector<WeightChange> WeightChanges(const Analysis& analysis, ExplainStatistics& statistics) {
  std::vector<WeightAnswer> answers(analysis.Features.size());
  WeightJob job;
  job.Of = &analysis;
  job.Answers = &answers;
  const std::size_t chunks = (answers.size() + WeightChunk - 1) / WeightChunk;
  OnThreads(ThreadsFor(analysis.Plan.ThreadLimit, chunks, FeatureChunksPerThread), [&] { AnswerWeights(job); });
  statistics.Tolerance = std::max(statistics.Tolerance, job.Tolerance);
  // The features with a change, by the size of the change, then in their
  // own order.
  std::vector<std::pair<std::int32_t, std::uint32_t>> bySize;
  for (std::size_t f = 0; f < answers.size(); ++f) {
    WeightAnswer& answer = answers[f];
    if (answer.Doubtful) {
      double tolerance = 0;
      auto engine = [&](std::int64_t weight) { return RescoreWithWeight(analysis, f, weight); };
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
  OnThreads(ThreadsFor(analysis.Plan.ThreadLimit, (order.size() + WeightChunk - 1) / WeightChunk, FeatureChunksPerThread), [&] { BuildWeightChanges(build); });
  return changes;
}
