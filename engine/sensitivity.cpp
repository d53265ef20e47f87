#include "engine/sensitivity.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/score_totals.h"
#include "engine/wide_product.h"
#include "engine/work_sharing.h"

namespace {

// ------------------------------------------------------------ exact figures

// The whole numbers behind the scores. With L levels and n files, every
// score is a whole number over 100^L x n. For a feature f, V(f) is what f
// adds to that number per unit of its own weight, before the weights above
// it: a leaf's values summed over the files times 100 for every level below
// it, an inner feature's children's V times their weights, summed. The
// feature then adds P x w(f) x V(f), P the product of the weights above it.
struct ExactPanel {
  bool Usable = false;
  int Levels = 0;
  std::vector<ExactWhole> Powers;      // 100^k for k from 0 to Levels
  std::vector<WholeNumber> Inner;      // V per inner feature (InnerOf order) and option
  std::vector<char> InnerKnown;        // per inner feature
  WholeNumber Totals[MaxOptions] = {};  // per option: the score's whole number
  std::vector<ExactWhole> Products;    // per group: P of its members
  int Winner = 0;                      // by the totals, as the ranking breaks a tie
};

std::int64_t WholeSum(const Panel& panel, std::size_t cell) {
  const std::int64_t narrow = panel.Sums[cell];
  return panel.WideSums.empty() ? narrow : panel.WideSums[cell] + narrow;
}

// V of feature f for option i; false where it is not known.
bool ExactV(const Analysis& analysis, const ExactPanel& exact, std::size_t f, int i, WholeNumber& v) {
  const Feature& feature = analysis.Features[f];
  const int options = analysis.Plan.OptionCount;
  if (feature.Leaf < 0) {
    const std::size_t row = static_cast<std::size_t>(analysis.InnerOf[f]);
    v = exact.Inner[row * options + i];
    return exact.InnerKnown[row] != 0;
  }
  const ExactWhole& power = exact.Powers[static_cast<std::size_t>(exact.Levels - 1 - feature.Depth)];
  const WholeNumber sum = WholeSum(analysis.Files, static_cast<std::size_t>(feature.Leaf) * options + i);
  return power.Known && !__builtin_mul_overflow(sum, power.Value, &v);
}

ExactPanel MakeExactPanel(const Analysis& analysis, const SiblingGroups& groups) {
  ExactPanel exact;
  const std::vector<Feature>& features = analysis.Features;
  const int options = analysis.Plan.OptionCount;
  int deepest = 0;
  for (const Feature& feature : features) deepest = std::max(deepest, static_cast<int>(feature.Depth));
  exact.Levels = deepest + 1;
  exact.Powers.push_back({true, 1});
  for (int k = 1; k <= exact.Levels; ++k) exact.Powers.push_back(exact.Powers.back() * ExactWhole{true, 100});
  if (!exact.Powers[static_cast<std::size_t>(exact.Levels - 1)].Known) return exact;
  const std::size_t inners = analysis.InnerSums.size() / static_cast<std::size_t>(std::max(1, options));
  exact.Inner.assign(inners * options, 0);
  exact.InnerKnown.assign(inners, 1);
  bool totalsKnown = true;
  // Children come before their parent in reverse pre-order.
  for (std::size_t f = features.size(); f-- > 0;) {
    const std::int32_t parent = features[f].Parent;
    WholeNumber* into = exact.Totals;
    bool* known = &totalsKnown;
    bool parentKnown = true;
    if (parent >= 0) {
      const std::size_t row = static_cast<std::size_t>(analysis.InnerOf[static_cast<std::size_t>(parent)]);
      into = exact.Inner.data() + row * options;
      parentKnown = exact.InnerKnown[row] != 0;
      known = &parentKnown;
    }
    for (int i = 0; i < options && *known; ++i) {
      WholeNumber v = 0, term = 0;
      *known = ExactV(analysis, exact, f, i, v) && !__builtin_mul_overflow(v, features[f].Weight, &term) &&
               !__builtin_add_overflow(into[i], term, &into[i]);
    }
    if (parent >= 0) {
      exact.InnerKnown[static_cast<std::size_t>(analysis.InnerOf[static_cast<std::size_t>(parent)])] = parentKnown;
    }
  }
  if (!totalsKnown) return exact;
  exact.Products.assign(groups.Groups.size(), ExactWhole{});
  exact.Products[0] = {true, 1};
  for (std::size_t g = 1; g < groups.Groups.size(); ++g) {
    const std::size_t parent = static_cast<std::size_t>(groups.Groups[g].Parent);
    exact.Products[g] = exact.Products[static_cast<std::size_t>(groups.GroupOf[parent])] *
                        ExactWhole{true, features[parent].Weight};
  }
  exact.Winner = 1;
  for (int i = 2; i <= options; ++i) {
    if (exact.Totals[i - 1] > exact.Totals[exact.Winner - 1]) exact.Winner = i;
  }
  exact.Usable = true;
  return exact;
}

// ------------------------------------------------------------ crossings

// An option that closes its gap to the winner as the weight moves one way:
// it draws level after Gap / Rate (Gap >= 0, Rate > 0) of weight.
template <typename Number>
struct Approach {
  Number Gap, Rate;
  int Option;
};

int CompareRatios(WholeNumber g1, WholeNumber r1, WholeNumber g2, WholeNumber r2) {
  return CompareProducts(g1, r2, g2, r1);
}

int CompareRatios(double g1, double r1, double g2, double r2) {
  const double a = g1 / r1, b = g2 / r2;
  return a < b ? -1 : a > b ? 1 : 0;
}

// The first change of the winner within `range` of weight, one way: the
// nearest point where an option draws level, if at that point the option
// then wins (inside the range: it wins just past it; at the end of the
// range: the ranking's rule gives it the tie only over a later option).
// Past a point where several draw level the fastest wins, the first option
// among equally fast ones; at the end the first of them.
template <typename Number>
struct Change {
  bool Found = false;
  Number Gap{}, Rate{};
  int Winner = 0;
};

template <typename Number>
Change<Number> FirstChange(const std::vector<Approach<Number>>& approaches, Number range, int winner) {
  Change<Number> best;
  bool atEnd = false;
  for (const Approach<Number>& a : approaches) {
    const int toEnd = CompareRatios(a.Gap, a.Rate, range, Number(1));
    if (toEnd > 0 || (toEnd == 0 && a.Option > winner)) continue;
    const int order = best.Found ? CompareRatios(a.Gap, a.Rate, best.Gap, best.Rate) : -1;
    if (order < 0) {
      best = {true, a.Gap, a.Rate, a.Option};
      atEnd = toEnd == 0;
    } else if (order == 0) {
      const bool takes = atEnd ? a.Option < best.Winner
                               : a.Rate > best.Rate || (a.Rate == best.Rate && a.Option < best.Winner);
      if (takes) best = {true, a.Gap, a.Rate, a.Option};
    }
  }
  return best;
}

// Each option's score along the weight t = w - w0 is Base + t x Slope; the
// approaches to the winner's line going up and going down.
template <typename Number>
void Approaches(const Number* base, const Number* slope, int options, int winner,
                std::vector<Approach<Number>>& up, std::vector<Approach<Number>>& down) {
  up.clear();
  down.clear();
  for (int o = 1; o <= options; ++o) {
    if (o == winner) continue;
    // At least 0 where the winner leads; a real a hair above the winner's
    // where the ranking compared exact fractions is level with it.
    const Number gap = std::max(Number(0), base[winner - 1] - base[o - 1]);
    const Number rate = slope[o - 1] - slope[winner - 1];
    if (rate > Number(0)) up.push_back({gap, rate, o});
    if (rate < Number(0)) down.push_back({gap, Number(0) - rate, o});
  }
}

// ------------------------------------------------------------ one feature

struct FeatureWork {
  const Analysis* Of = nullptr;
  const SiblingGroups* Groups = nullptr;
  const ExactPanel* Exact = nullptr;
  std::vector<Approach<WholeNumber>> ExactUp, ExactDown;
  std::vector<Approach<double>> Up, Down;
  std::vector<ExactScore>* Fractions = nullptr;  // the exact flips of the entries at hand
};

// Along t = w - w0 the score's whole number times (S - w0) is
// (S - w0) x total + t x beta, beta = P x (S x V(f) - V(parent)): base and
// slope per option. False where they leave 128 bits.
bool ExactLine(const Analysis& analysis, const SiblingGroups& groups, const ExactPanel& exact, std::size_t f,
               std::int64_t sum, WholeNumber* base, WholeNumber* slope) {
  const int options = analysis.Plan.OptionCount;
  const ExactWhole& product = exact.Products[static_cast<std::size_t>(groups.GroupOf[f])];
  const std::int32_t parent = analysis.Features[f].Parent;
  const std::int64_t w0 = analysis.Features[f].Weight;
  if (!product.Known) return false;
  for (int i = 0; i < options; ++i) {
    WholeNumber v = 0, above = exact.Totals[i], scaled = 0, difference = 0;
    if (!ExactV(analysis, exact, f, i, v)) return false;
    if (parent >= 0 && !ExactV(analysis, exact, static_cast<std::size_t>(parent), i, above)) return false;
    if (__builtin_mul_overflow(v, static_cast<WholeNumber>(sum), &scaled) ||
        __builtin_sub_overflow(scaled, above, &difference) ||
        __builtin_mul_overflow(difference, product.Value, &slope[i]) ||
        __builtin_mul_overflow(exact.Totals[i], static_cast<WholeNumber>(sum - w0), &base[i])) {
      return false;
    }
  }
  return true;
}

// The flip in exact numbers; false where they leave 128 bits.
bool ExactFlip(FeatureWork& work, std::size_t f, std::int64_t sum, WeightSensitivity& entry) {
  const Analysis& analysis = *work.Of;
  const ExactPanel& exact = *work.Exact;
  const int options = analysis.Plan.OptionCount;
  const std::int64_t w0 = analysis.Features[f].Weight;
  WholeNumber base[MaxOptions], slope[MaxOptions];
  if (!ExactLine(analysis, *work.Groups, exact, f, sum, base, slope)) return false;
  for (int i = 0; i < options; ++i) {
    WholeNumber unused;
    if (__builtin_sub_overflow(base[exact.Winner - 1], base[i], &unused) ||
        __builtin_sub_overflow(slope[i], slope[exact.Winner - 1], &unused)) {
      return false;
    }
  }
  Approaches<WholeNumber>(base, slope, options, exact.Winner, work.ExactUp, work.ExactDown);
  const Change<WholeNumber> up = FirstChange<WholeNumber>(work.ExactUp, sum - w0, exact.Winner);
  const Change<WholeNumber> down = FirstChange<WholeNumber>(work.ExactDown, w0, exact.Winner);
  if (!up.Found && !down.Found) return true;
  const bool goDown = down.Found && (!up.Found || CompareRatios(down.Gap, down.Rate, up.Gap, up.Rate) <= 0);
  const Change<WholeNumber>& change = goDown ? down : up;
  // w = w0 -/+ Gap / Rate = (w0 x Rate -/+ Gap) / Rate.
  WholeNumber numerator = 0;
  if (__builtin_mul_overflow(change.Rate, static_cast<WholeNumber>(w0), &numerator) ||
      (goDown ? __builtin_sub_overflow(numerator, change.Gap, &numerator)
              : __builtin_add_overflow(numerator, change.Gap, &numerator))) {
    return false;
  }
  const ExactScore fraction = Reduced({true, numerator, change.Rate});  // the rate is above 0
  entry.Flips = true;
  entry.FlipAbove = !goDown;
  entry.FlipFraction = static_cast<std::int32_t>(work.Fractions->size());
  work.Fractions->push_back(fraction);
  entry.FlipWeight = static_cast<double>(fraction.Numerator) / static_cast<double>(fraction.Denominator);
  entry.FlipWinner = change.Winner;
  return true;
}

void DoubleFlip(FeatureWork& work, const double* slope, std::int64_t sum, std::int64_t w0,
                WeightSensitivity& entry) {
  const Analysis& analysis = *work.Of;
  const int options = analysis.Plan.OptionCount;
  Approaches<double>(analysis.Averages.data(), slope, options, analysis.Winner, work.Up, work.Down);
  const Change<double> up = FirstChange<double>(work.Up, static_cast<double>(sum - w0), analysis.Winner);
  const Change<double> down = FirstChange<double>(work.Down, static_cast<double>(w0), analysis.Winner);
  if (!up.Found && !down.Found) return;
  const bool goDown = down.Found && (!up.Found || CompareRatios(down.Gap, down.Rate, up.Gap, up.Rate) <= 0);
  const Change<double>& change = goDown ? down : up;
  const double distance = change.Gap / change.Rate;
  entry.Flips = true;
  entry.FlipAbove = !goDown;
  entry.FlipWeight = goDown ? static_cast<double>(w0) - distance : static_cast<double>(w0) + distance;
  entry.FlipWinner = change.Winner;
}

// The entry of feature f with its lines in doubles (their slopes into
// `slope`), then the flip, exactly where the lines of doubles leave it in
// doubt and the whole numbers allow.
WeightSensitivity Sensitivity(FeatureWork& work, std::size_t f, double* slope) {
  const Analysis& analysis = *work.Of;
  const Feature& feature = analysis.Features[f];
  const SiblingGroup& group = work.Groups->Groups[static_cast<std::size_t>(work.Groups->GroupOf[f])];
  const int options = analysis.Plan.OptionCount;
  const std::int64_t sum = group.Sum, w0 = feature.Weight;
  WeightSensitivity entry;
  entry.Feature = static_cast<std::int32_t>(f);
  entry.Weight = feature.Weight;
  entry.Sum = sum;
  // Per unit of weight the feature adds e; the group adds G in all. With the
  // siblings rescaled the score moves by (S x e - G) / (S - w0) per unit.
  double atZero[MaxOptions], atSum[MaxOptions];
  for (int i = 0; i < options; ++i) {
    const double e = analysis.Reach[f] * analysis.Inner(f, i) / 100;
    const double whole = feature.Parent < 0
                             ? analysis.Averages[static_cast<std::size_t>(i)]
                             : analysis.Reach[f] * analysis.InnerSums[static_cast<std::size_t>(
                                                       analysis.InnerOf[static_cast<std::size_t>(feature.Parent)]) *
                                                       options + i];
    slope[i] = (static_cast<double>(sum) * e - whole) / static_cast<double>(sum - w0);
    // As SensitivityScore forms them.
    const double average = analysis.Averages[static_cast<std::size_t>(i)];
    atZero[i] = average + (0.0 - static_cast<double>(w0)) * slope[i];
    atSum[i] = average + (static_cast<double>(sum) - static_cast<double>(w0)) * slope[i];
  }
  if (options < 2) return entry;
  // A winner that leads every other option by more than the doubles' error
  // at both ends leads it all along.
  const int winner = analysis.Winner;
  const double scale = 1 + static_cast<double>(sum) / static_cast<double>(sum - w0);
  bool doubt = false;
  for (int o = 1; o <= options && !doubt; ++o) {
    if (o == winner) continue;
    const std::size_t a = static_cast<std::size_t>(winner - 1), b = static_cast<std::size_t>(o - 1);
    double size = std::max(1.0, analysis.Magnitude);
    for (double figure : {atZero[a], atZero[b], atSum[a], atSum[b]}) size = std::max(size, std::fabs(figure));
    const double tolerance = 1e-9 * size * scale;
    doubt = std::min(atZero[a] - atZero[b], atSum[a] - atSum[b]) <= tolerance;
  }
  if (!doubt) return entry;
  if (work.Exact->Usable && ExactFlip(work, f, sum, entry)) return entry;
  DoubleFlip(work, slope, sum, w0, entry);
  return entry;
}

// ------------------------------------------------------------ all features

constexpr std::size_t Chunk = 512;

// The entries in chunks on threads; each chunk keeps its exact flips in a
// list of its own, numbered from 0, which are joined in order afterwards.
struct SensitivityJob {
  const Analysis* Of = nullptr;
  const SiblingGroups* Groups = nullptr;
  const ExactPanel* Exact = nullptr;
  const std::vector<std::int32_t>* Listed = nullptr;  // the features, in pre-order
  WeightSensitivity* Entries = nullptr;
  double* Slopes = nullptr;
  std::vector<std::vector<ExactScore>> Fractions;  // per chunk
  std::atomic<std::size_t> NextChunk{0};
};

void ComputeEntries(SensitivityJob& job) {
  FeatureWork work{job.Of, job.Groups, job.Exact, {}, {}, {}, {}, nullptr};
  const std::size_t count = job.Listed->size();
  for (;;) {
    const std::size_t chunk = job.NextChunk.fetch_add(1);
    const std::size_t first = chunk * Chunk;
    if (first >= count) break;
    work.Fractions = &job.Fractions[chunk];
    for (std::size_t k = first; k < std::min(count, first + Chunk); ++k) {
      double* slopes = job.Slopes + k * static_cast<std::size_t>(job.Of->Plan.OptionCount);
      job.Entries[k] = Sensitivity(work, static_cast<std::size_t>((*job.Listed)[k]), slopes);
    }
  }
}

// |flip - w0| as a fraction; false where it leaves 128 bits.
bool ExactDistance(const Explanation& explanation, const WeightSensitivity& entry, WholeNumber& numerator,
                   WholeNumber& denominator) {
  const ExactScore flip = FlipFractionOf(explanation, entry);
  if (!flip.Known) return false;
  WholeNumber own = 0;
  denominator = flip.Denominator;
  if (__builtin_mul_overflow(denominator, static_cast<WholeNumber>(entry.Weight), &own) ||
      __builtin_sub_overflow(flip.Numerator, own, &numerator)) {
    return false;
  }
  if (numerator < 0) numerator = -numerator;
  return true;
}

// The entries that flip, nearest flip first, equal ones in pre-order:
// sorted by the distances as doubles, then each run of distances too close
// for doubles to tell apart sorted again exactly, where both are exact.
std::vector<std::size_t> NearestFirst(const Explanation& explanation) {
  const WeightSensitivity* entries = explanation.Sensitivity.data();
  const std::size_t count = explanation.Sensitivity.size();
  std::vector<std::pair<double, std::size_t>> order;
  for (std::size_t k = 0; k < count; ++k) {
    if (entries[k].Flips) order.push_back({std::fabs(entries[k].FlipWeight - entries[k].Weight), k});
  }
  std::sort(order.begin(), order.end());
  auto exactly = [&](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
    WholeNumber na = 0, nb = 0, qa = 1, qb = 1;
    int sign = 0;
    if (ExactDistance(explanation, entries[a.second], na, qa) &&
        ExactDistance(explanation, entries[b.second], nb, qb)) {
      sign = CompareRatios(na, qa, nb, qb);
    }
    return sign != 0 ? sign < 0 : a.second < b.second;
  };
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    while (end < order.size() && order[end].first - order[end - 1].first <= 1e-9 * order[end].first) ++end;
    if (end - first > 1) std::sort(order.begin() + first, order.begin() + end, exactly);
    first = end;
  }
  std::vector<std::size_t> nearest;
  nearest.reserve(order.size());
  for (const auto& entry : order) nearest.push_back(entry.second);
  return nearest;
}

// The ends of entry k's lines as figures, exact where the whole numbers
// allow: at w = 0 the whole number is (base - w0 x slope) / (S - w0), at
// w = S it is total + slope, each over the averages' denominator.
void ExactEnds(const Analysis& analysis, const SiblingGroups& groups, const ExactPanel& exact,
               const WeightSensitivity& entry, const double* slopes, Figure* atZero, Figure* atSum) {
  const int options = analysis.Plan.OptionCount;
  const std::size_t f = static_cast<std::size_t>(entry.Feature);
  const std::int64_t w0 = entry.Weight, sum = entry.Sum;
  WholeNumber base[MaxOptions], slope[MaxOptions];
  const bool known = exact.Usable && ExactLine(analysis, groups, exact, f, sum, base, slope);
  const ExactScore average = ExactAverage(analysis.Plan, analysis.Totals, 1);
  for (int i = 0; i < options; ++i) {
    const double real = analysis.Averages[static_cast<std::size_t>(i)];
    atZero[i] = Figure(real + (0.0 - static_cast<double>(w0)) * slopes[i]);
    atSum[i] = Figure(real + (static_cast<double>(sum) - static_cast<double>(w0)) * slopes[i]);
    WholeNumber low = 0, high = 0, denominator = 0;
    if (!known || !average.Known || __builtin_mul_overflow(slope[i], static_cast<WholeNumber>(w0), &low) ||
        __builtin_sub_overflow(base[i], low, &low) || __builtin_add_overflow(exact.Totals[i], slope[i], &high) ||
        __builtin_mul_overflow(average.Denominator, static_cast<WholeNumber>(sum - w0), &denominator)) {
      continue;
    }
    atZero[i].Exact = {true, low, denominator};
    atSum[i].Exact = {true, high, average.Denominator};
  }
}

}  // namespace

void ExplainSensitivity(const Analysis& analysis, const SiblingGroups& groups, Explanation& explanation,
                        bool lineEnds) {
  const int options = analysis.Plan.OptionCount;
  if (options == 0 || analysis.Features.empty()) return;
  std::vector<std::int32_t> listed;
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    const SiblingGroup& group = groups.Groups[static_cast<std::size_t>(groups.GroupOf[f])];
    if (group.Rescalable && analysis.Features[f].Weight < group.Sum) listed.push_back(static_cast<std::int32_t>(f));
  }
  if (listed.empty()) return;
  const ExactPanel exact = options >= 2 ? MakeExactPanel(analysis, groups) : ExactPanel{};
  auto& entries = explanation.Sensitivity;
  entries.resize(listed.size());
  explanation.SensitivityBase = analysis.Averages;
  explanation.SensitivitySlopes.resize(listed.size() * static_cast<std::size_t>(options));
  SensitivityJob job;
  job.Of = &analysis;
  job.Groups = &groups;
  job.Exact = &exact;
  job.Listed = &listed;
  job.Entries = entries.data();
  job.Slopes = explanation.SensitivitySlopes.data();
  const std::size_t chunks = (listed.size() + Chunk - 1) / Chunk;
  job.Fractions.resize(chunks);
  // Chunk features a chunk: as many chunks a thread as WeightChunk's take.
  OnThreads(ThreadsFor(analysis.Plan.ThreadLimit, chunks, FeatureChunksPerThread * WeightChunk / Chunk), [&] { ComputeEntries(job); });
  std::size_t fractions = 0;
  for (const std::vector<ExactScore>& chunk : job.Fractions) fractions += chunk.size();
  explanation.FlipFractions.reserve(fractions);
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::int32_t offset = static_cast<std::int32_t>(explanation.FlipFractions.size());
    const std::size_t end = std::min(entries.size(), (c + 1) * Chunk);
    for (std::size_t k = c * Chunk; k < end; ++k) {
      if (entries[k].FlipFraction >= 0) entries[k].FlipFraction += offset;
    }
    explanation.FlipFractions.insert(explanation.FlipFractions.end(), job.Fractions[c].begin(),
                                     job.Fractions[c].end());
    std::vector<ExactScore>().swap(job.Fractions[c]);
  }
  explanation.NearestFlips = NearestFirst(explanation);
  if (!lineEnds) return;
  // The ends of the lines the page may draw, as exact figures.
  explanation.SensitivityEndRow.assign(entries.size(), -1);
  std::size_t rows = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const std::size_t f = static_cast<std::size_t>(entries[k].Feature);
    if (explanation.Features[f].Depth <= explanation.ContributionDepth) {
      explanation.SensitivityEndRow[k] = static_cast<std::int32_t>(rows++);
    }
  }
  explanation.SensitivityAtZero.resize(rows * static_cast<std::size_t>(options));
  explanation.SensitivityAtSum.resize(rows * static_cast<std::size_t>(options));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (explanation.SensitivityEndRow[k] < 0) continue;
    const std::size_t row = static_cast<std::size_t>(explanation.SensitivityEndRow[k]) * static_cast<std::size_t>(options);
    ExactEnds(analysis, groups, exact, entries[k], explanation.SensitivitySlopes.data() + k * options,
              explanation.SensitivityAtZero.data() + row, explanation.SensitivityAtSum.data() + row);
  }
}
