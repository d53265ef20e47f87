// The nearest whole-number weight of each feature at which the winner
// changes, all other weights as they are.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "engine/analysis.h"
#include "engine/score_lines.h"
#include "engine/values_check.h"
#include "engine/work_sharing.h"

namespace {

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

}  // namespace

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
