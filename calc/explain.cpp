#include "calc/explain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

#include "calc/calculator_state.h"
#include "calc/ranking.h"
#include "calc/scoring.h"
#include "calc/values_check.h"
#include "platform/directory.h"
#include "platform/run_error.h"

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
};

std::vector<Feature> FeaturesInPreorder(const FeatureNode* root) {
  std::vector<Feature> features;
  std::vector<std::int32_t> ancestors;  // the feature at each depth above
  std::int64_t leaves = 0;
  const FeatureNode* node = root;
  std::int32_t depth = 0;
  while (node != nullptr) {
    ancestors.resize(static_cast<std::size_t>(depth));
    const std::int32_t parent = depth > 0 ? ancestors.back() : -1;
    ancestors.push_back(static_cast<std::int32_t>(features.size()));
    features.push_back({node, parent, depth, IsLeaf(node) ? leaves++ : -1, -1, -1});
    if (node->FirstChild != nullptr) {
      node = node->FirstChild;
      ++depth;
      continue;
    }
    while (node != nullptr && node->NextSibling == nullptr) {
      node = node->Parent;
      --depth;
    }
    if (node != nullptr) node = node->NextSibling;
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
  std::vector<std::int64_t> ValueSums;  // per leaf and option, over the files
  std::vector<std::int64_t> AbsoluteSums;  // per leaf: |values| over files and options
  // Per leaf and option: the lowest and highest value within 0 to 100 and
  // the first file that holds it (-1 when no file does).
  std::vector<std::int16_t> Low, High;
  std::vector<std::int32_t> LowFile, HighFile;
};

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

void GatherLeafFigures(Panel& panel, const std::int16_t* values, std::int64_t leaves,
                       int options, std::int32_t file) {
  for (std::int64_t leaf = 0; leaf < leaves; ++leaf) {
    std::int64_t absolute = 0;
    for (int i = 0; i < options; ++i) {
      const std::size_t k = static_cast<std::size_t>(leaf * options + i);
      const std::int16_t value = values[k];
      panel.ValueSums[k] += value;
      absolute += std::abs(static_cast<int>(value));
      if (value < 0 || value > 100) continue;
      if (panel.LowFile[k] < 0 || value < panel.Low[k]) {
        panel.Low[k] = value;
        panel.LowFile[k] = file;
      }
      if (panel.HighFile[k] < 0 || value > panel.High[k]) {
        panel.High[k] = value;
        panel.HighFile[k] = file;
      }
    }
    panel.AbsoluteSums[static_cast<std::size_t>(leaf)] += absolute;
  }
}

// Every values file once, in directory order: its own scores with the own
// scores of the recorded features, the figures of its values, its warnings.
Panel ReadPanel(const std::vector<const FeatureNode*>& leaves, OwnScoreRecord& record,
                std::int32_t slots, std::vector<FileExplanation>& files) {
  Panel panel;
  panel.Names = ValuesFileNames();
  const int options = Plan.OptionCount;
  const std::int64_t leafCount = Plan.TreePresent ? Plan.LeafCount : 0;
  const std::size_t cells = static_cast<std::size_t>(leafCount) * options;
  panel.OwnSums.assign(static_cast<std::size_t>(slots) * MaxOptions, 0.0);
  panel.ValueSums.assign(cells, 0);
  panel.AbsoluteSums.assign(static_cast<std::size_t>(leafCount), 0);
  panel.Low.assign(cells, 0);
  panel.High.assign(cells, 0);
  panel.LowFile.assign(cells, -1);
  panel.HighFile.assign(cells, -1);
  std::vector<double> own(static_cast<std::size_t>(slots) * MaxOptions, 0.0);
  record.Own = own.data();
  std::unordered_multimap<std::uint64_t, std::size_t> fingerprints;
  ScoringScratch scratch, earlier;
  for (std::size_t f = 0; f < panel.Names.size(); ++f) {
    const std::string& name = panel.Names[f];
    MustReadValues(name, Plan, scratch);
    FileExplanation file;
    file.File = name;
    file.Owner = ReadValuesFileHeader(name).Owner;
    ScoreArray scores{};
    const std::int16_t* values = scratch.Values.data();
    if (Plan.TreePresent) {
      scores = ScoreChainRecording(Plan, values, scratch, record);
      for (std::size_t k = 0; k < own.size(); ++k) panel.OwnSums[k] = own[k] + panel.OwnSums[k];
      GatherLeafFigures(panel, values, leafCount, options, static_cast<std::int32_t>(f));
    }
    panel.FileScores.push_back(scores);
    file.Scores.assign(scores.Entries, scores.Entries + options);
    file.Winner = RankWinner(scores.Entries, options);
    const ValuesScan scan = ScanValues(values, leafCount, options);
    file.Zeros = scan.Zeros;
    file.Warnings = ScanWarnings(scan, values, leaves, options);
    const std::uint64_t print = ValuesFingerprint(values, cells);
    auto [first, last] = fingerprints.equal_range(print);
    for (auto match = first; match != last; ++match) {
      const std::string& other = panel.Names[match->second];
      MustReadValues(other, Plan, earlier);
      if (std::equal(values, values + cells, earlier.Values.data())) {
        file.Warnings.push_back(CopyWarning(other));
        break;
      }
    }
    fingerprints.emplace(print, f);
    files.push_back(std::move(file));
  }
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
  std::vector<double> Slope;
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
  std::vector<double> Inner;     // per feature and option: mean children's sum, or value
  std::vector<double> AbsoluteInner;  // per feature: bound of |Inner| over the options
  std::int64_t Operations = 0;
  double Magnitude = 0;          // bound of every |score| and |term| sum
};

void FormLines(Analysis& analysis) {
  const int options = Plan.OptionCount;
  const std::vector<Feature>& features = analysis.Features;
  const std::size_t count = features.size();
  const double files = static_cast<double>(analysis.Files.Names.size());
  analysis.Reach.assign(count, 1.0);
  analysis.AbsoluteReach.assign(count, 1.0);
  for (std::size_t f = 0; f < count; ++f) {
    const std::int32_t parent = features[f].Parent;
    if (parent < 0) continue;
    const double weight = features[static_cast<std::size_t>(parent)].Node->Weight;
    analysis.Reach[f] = analysis.Reach[static_cast<std::size_t>(parent)] * weight / 100;
    analysis.AbsoluteReach[f] =
        analysis.AbsoluteReach[static_cast<std::size_t>(parent)] * std::fabs(weight) / 100;
  }
  analysis.Inner.assign(count * options, 0.0);
  analysis.AbsoluteInner.assign(count, 0.0);
  double magnitude = 0;
  for (std::size_t f = count; f-- > 0;) {
    const Feature& feature = features[f];
    double* inner = analysis.Inner.data() + f * options;
    if (feature.Leaf >= 0) {
      const std::size_t leaf = static_cast<std::size_t>(feature.Leaf);
      for (int i = 0; i < options; ++i) {
        inner[i] = static_cast<double>(analysis.Files.ValueSums[leaf * options + i]) / files;
      }
      analysis.AbsoluteInner[f] = static_cast<double>(analysis.Files.AbsoluteSums[leaf]) / files;
    }
    const double weight = feature.Node->Weight;
    const double absolute = std::fabs(weight) * analysis.AbsoluteInner[f] / 100;
    if (feature.Parent < 0) {
      magnitude += absolute;
      continue;
    }
    const std::size_t parent = static_cast<std::size_t>(feature.Parent);
    double* parentInner = analysis.Inner.data() + parent * options;
    for (int i = 0; i < options; ++i) parentInner[i] += weight * inner[i] / 100;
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

std::vector<WeightChange> WeightChanges(const Analysis& analysis, ExplainStatistics& statistics) {
  std::vector<WeightChange> changes;
  const int options = Plan.OptionCount;
  std::vector<std::int64_t> sizes;
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    const Feature& feature = analysis.Features[f];
    const std::int64_t weight = feature.Node->Weight;
    ScoreLine line{analysis.Averages.data(), std::vector<double>(options), options, 0};
    for (int i = 0; i < options; ++i) {
      line.Slope[i] = analysis.Inner[f * options + i] * analysis.Reach[f] / 100;
    }
    const double reach = analysis.AbsoluteInner[f] * analysis.AbsoluteReach[f] / 100;
    line.Tolerance = RoundingBound(analysis.Operations, analysis.Magnitude + 101 * reach);
    statistics.Tolerance = std::max(statistics.Tolerance, line.Tolerance);
    auto rescore = [&](std::int64_t k) { return RescoreWithWeight(analysis, feature, weight + k); };
    // Below the weight: from min(weight - 1, 100) down to 0; above it: from
    // max(weight + 1, 0) up to 100.
    const std::int64_t downFirst = std::min<std::int64_t>(weight - 1, 100);
    const std::int64_t upFirst = std::max<std::int64_t>(weight + 1, 0);
    int downWinner = 0, upWinner = 0;
    const std::int64_t down = FirstChange(line, analysis.Winner, downFirst - weight, -1,
                                          std::max<std::int64_t>(0, downFirst + 1), rescore,
                                          downWinner, statistics.WeightRescorings);
    const std::int64_t up = FirstChange(line, analysis.Winner, upFirst - weight, 1,
                                        std::max<std::int64_t>(0, 101 - upFirst), rescore,
                                        upWinner, statistics.WeightRescorings);
    const std::int64_t downWeight = down < 0 ? -1 : downFirst - down;
    const std::int64_t upWeight = up < 0 ? -1 : upFirst + up;
    if (downWeight < 0 && upWeight < 0) continue;
    // The nearer one; at equal distance the lower weight.
    const bool takeDown =
        downWeight >= 0 && (upWeight < 0 || weight - downWeight <= upWeight - weight);
    WeightChange change;
    change.Path = PathOf(feature.Node);
    change.Weight = static_cast<std::int16_t>(weight);
    change.NewWeight = static_cast<std::int16_t>(takeDown ? downWeight : upWeight);
    change.Winner = takeDown ? downWinner : upWinner;
    changes.push_back(std::move(change));
  }
  std::stable_sort(changes.begin(), changes.end(), [](const WeightChange& a, const WeightChange& b) {
    return std::abs(a.NewWeight - a.Weight) < std::abs(b.NewWeight - b.Weight);
  });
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

constexpr std::size_t ValueChangesShown = 5;

std::vector<ValueChange> ValueChanges(const Analysis& analysis, ExplainStatistics& statistics) {
  struct Candidate {
    std::int64_t Size;
    std::size_t Cell;
    std::int32_t File;
    std::int16_t Value;
    std::int16_t NewValue;
    int Winner;
  };
  std::vector<Candidate> best;  // the smallest so far, in order
  const int options = Plan.OptionCount;
  const double files = static_cast<double>(analysis.Files.Names.size());
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    const Feature& feature = analysis.Features[f];
    if (feature.Leaf < 0) continue;
    // One value of one file moves its option's averaged score by this much
    // per unit.
    const double unit = feature.Node->Weight * analysis.Reach[f] / 100 / files;
    if (unit == 0) continue;
    const double tolerance = RoundingBound(
        analysis.Operations, analysis.Magnitude + 101 * std::fabs(unit) * files);
    statistics.Tolerance = std::max(statistics.Tolerance, tolerance);
    for (int o = 1; o <= options; ++o) {
      const std::size_t cell = static_cast<std::size_t>(feature.Leaf) * options + (o - 1);
      // The winner's score has to fall, any other's to rise.
      const int direction = (o == analysis.Winner) == (unit > 0) ? -1 : 1;
      const std::int32_t file =
          direction > 0 ? analysis.Files.LowFile[cell] : analysis.Files.HighFile[cell];
      if (file < 0) continue;
      const std::int64_t value =
          direction > 0 ? analysis.Files.Low[cell] : analysis.Files.High[cell];
      const std::int64_t room = direction > 0 ? 100 - value : value;
      if (best.size() == ValueChangesShown && best.back().Size == 1) break;
      ScoreLine line{analysis.Averages.data(), std::vector<double>(options, 0.0), options,
                     tolerance};
      line.Slope[o - 1] = unit;
      auto rescore = [&](std::int64_t k) {
        return RescoreWithValue(analysis, static_cast<std::size_t>(file), cell, value + k);
      };
      int winner = 0;
      const std::int64_t j = FirstChange(line, analysis.Winner, direction, direction, room,
                                         rescore, winner, statistics.ValueRescorings);
      if (j < 0) continue;
      const Candidate candidate{j + 1, cell, file, static_cast<std::int16_t>(value),
                                static_cast<std::int16_t>(value + direction * (j + 1)), winner};
      auto place = std::upper_bound(best.begin(), best.end(), candidate.Size,
                                    [](std::int64_t size, const Candidate& c) { return size < c.Size; });
      if (place == best.end() && best.size() == ValueChangesShown) continue;
      best.insert(place, candidate);
      if (best.size() > ValueChangesShown) best.pop_back();
    }
  }
  std::vector<ValueChange> changes;
  for (const Candidate& candidate : best) {
    ValueChange change;
    change.File = analysis.Files.Names[static_cast<std::size_t>(candidate.File)];
    change.Path = PathOf(analysis.Leaves[candidate.Cell / options]);
    change.Option = static_cast<int>(candidate.Cell % options) + 1;
    change.Value = candidate.Value;
    change.NewValue = candidate.NewValue;
    change.Winner = candidate.Winner;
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
  analysis.Features = FeaturesInPreorder(Loaded.TreeRoot);
  analysis.Leaves = LeavesInFileOrder(Loaded.TreeRoot);
  std::int32_t slots = 0;
  OwnScoreRecord record;
  record.StepSlots = LinkSteps(analysis.Features, Plan, depth, slots);
  analysis.Files = ReadPanel(analysis.Leaves, record, slots, explanation.Files);
  const Panel& panel = analysis.Files;
  if (panel.Names.empty()) return explanation;

  // The ranking exactly as the report forms it.
  for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = 0;
  for (const ScoreArray& scores : panel.FileScores) {
    for (int i = 1; i <= options; ++i) Calc.ScoreTotals[i] = scores[i] + Calc.ScoreTotals[i];
  }
  Calc.ValuesFileCount = static_cast<std::int32_t>(panel.Names.size());
  AverageScoreTotals();
  analysis.Averages.assign(Calc.ScoreTotals.Entries, Calc.ScoreTotals.Entries + options);
  RankOptions();
  for (int k = 1; k <= options; ++k) {
    explanation.Ranking.push_back({k, Calc.RankOrder[k], Calc.ScoreTotals[k]});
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
