/*
 * Ranks cells by how far their spread could move the averaged score, keeps the best few, and marks
 * the leaves where every file gave 0. FindDisagreement makes one pass over the panel's lowest and
 * highest values, feeding two bounded lists: single cells for the agenda and each leaf's widest
 * cell for the map. Only the agenda's cells are then read again from the values files, after which
 * ValuesDeviation and OutlierOf work on those values. Comparisons use whole numbers wherever the
 * ranking is exact, and reals otherwise.
 */
#include "engine/disagreement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "engine/values_check.h"
#include "platform/byte_file.h"

namespace {

// What one cell's spread is worth: the numerator over the panel's
// denominator where the ranking is exact, the real always.
struct Stake {
  // A numerator over FileDenominator, so two known stakes compare without dividing.
  ExactWhole Exact{false, 0};
  double Real = 0;
  std::int32_t Feature = 0;
  int Option = 0;
};

// a before b on the agenda: more at stake, then the earlier leaf, then the
// lower option.
bool Before(const Stake& a, const Stake& b) {
  // Two known numerators decide alone: if they are equal, the order falls to leaf and option even
  // where the rounded reals differ.
  if (a.Exact.Known && b.Exact.Known) {
    if (a.Exact.Value != b.Exact.Value) return a.Exact.Value > b.Exact.Value;
  } else if (a.Real != b.Real) {
    return a.Real > b.Real;
  }
  if (a.Feature != b.Feature) return a.Feature < b.Feature;
  return a.Option < b.Option;
}

// Keeps the `most` first of what is offered, in order.
struct Best {
  // Must be at least 1, because Offer looks at Kept.back() as soon as the list is full.
  std::size_t Most;
  std::vector<Stake> Kept;
  void Offer(const Stake& stake) {
    if (Kept.size() == Most && !Before(stake, Kept.back())) return;
    // Kept stays sorted by Before, so the last entry is the one to beat and the one that falls
    // out.
    Kept.insert(std::upper_bound(Kept.begin(), Kept.end(), stake, Before), stake);
    if (Kept.size() > Most) Kept.pop_back();
  }
};

// The values of the cells, file by file: a read of two bytes each. A cell
// whose values a file no longer gives (it went, or changed since it was
// read: a value outside the lowest and highest seen) is dropped.
void ReadCellValues(const Panel& panel, int directory, int options, const std::vector<std::int64_t>& leaves,
                    std::vector<DisagreementCell>& cells) {
  std::vector<bool> lost(cells.size(), false);
  for (DisagreementCell& cell : cells) cell.Values.assign(panel.Names.size(), 0);
  for (std::size_t f = 0; f < panel.Names.size(); ++f) {
    const ValuesFileHeader header = ReadValuesFileHeader(directory, panel.Names[f]);
    // With a bad header or a failed open the descriptor is -1, and every cell is then lost: a
    // single unreadable file empties the agenda.
    const int descriptor =
        header.Error == 0 ? OpenRegularFileAt(directory, panel.Names[f].c_str(), O_RDONLY | O_CLOEXEC) : -1;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Values lie leaf by leaf, two bytes each, with options counted from 1. With 3 options, leaf
      // 2 and option 1 start 2 x (2 x 3 + 0) = 12 bytes after ValuesStart.
      const std::int64_t at =
          header.ValuesStart + 2 * (leaves[c] * options + static_cast<std::int64_t>(cells[c].Option - 1));
      unsigned char bytes[2];
      if (descriptor < 0 || pread(descriptor, bytes, 2, static_cast<off_t>(at)) != 2) {
        lost[c] = true;
        continue;
      }
      // The low byte comes first, and the cast restores the sign: ff ff gives 65535, which becomes
      // -1.
      const std::int16_t v = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
      cells[c].Values[f] = v;
      if (v < cells[c].Lowest || v > cells[c].Highest) lost[c] = true;
    }
    if (descriptor >= 0) close(descriptor);
  }
  std::vector<DisagreementCell> kept;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (!lost[c]) kept.push_back(std::move(cells[c]));
  }
  cells = std::move(kept);
}

// Twice the median, which stays whole for an even count: {0, 100} gives 100 for a median of 50.
// Needs at least one value, and sorts its own copy.
std::int64_t DoubledMedian(std::vector<std::int64_t> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? 2 * values[n / 2] : values[n / 2 - 1] + values[n / 2];
}

}  // namespace

// Worked through for {20, 90, 85}: the doubled median is 170, the doubled distances are 130, 10
// and 0, and spread is 20. As 2 x 130 = 260 exceeds 3 x 20 = 60, the answer is index 0.
std::int32_t OutlierOf(const std::vector<std::int16_t>& values) {
  if (values.size() < 3) return -1;
  std::vector<std::int64_t> plain(values.begin(), values.end());
  const std::int64_t median = DoubledMedian(plain);  // 2 x the median
  std::vector<std::int64_t> distance;                 // 2 x each distance from it
  for (std::int16_t v : values) distance.push_back(std::llabs(2 * std::int64_t{v} - median));
  const std::int64_t spread = DoubledMedian(distance);  // 4 x the median absolute distance
  const auto furthest = std::max_element(distance.begin(), distance.end());
  // Also ends the case where all values are equal, since every distance is then the same 0.
  if (std::count(distance.begin(), distance.end(), *furthest) != 1) return -1;
  // distance / 2 > 3 x spread / 4
  if (2 * *furthest <= 3 * spread) return -1;
  return static_cast<std::int32_t>(furthest - distance.begin());
}

// Exact holds the variance and Real its root, which is what Root tells the reader. For {0, 100}
// the variance is (2 x 10000 - 100 x 100) / 4 = 2500 and Real is 50. Without values only Root is
// set.
Figure ValuesDeviation(const std::vector<std::int16_t>& values) {
  WholeNumber sum = 0, squares = 0;
  for (std::int16_t v : values) {
    sum += v;
    squares += static_cast<WholeNumber>(v) * v;
  }
  const WholeNumber n = static_cast<WholeNumber>(values.size());
  Figure deviation;
  deviation.Root = true;
  if (n == 0) return deviation;
  deviation.Exact = Reduced({true, n * squares - sum * sum, n * n});
  deviation.Real = std::sqrt(static_cast<double>(deviation.Exact.Numerator) /
                             static_cast<double>(deviation.Exact.Denominator));
  return deviation;
}

void FindDisagreement(const Analysis& analysis, Explanation& explanation) {
  const Panel& panel = analysis.Files;
  const int options = analysis.Plan.OptionCount;
  if (options == 0 || panel.Lowest.empty()) return;
  Best agenda{DisagreementShown, {}};
  Best mapped{SpreadMapRows, {}};
  std::vector<std::int32_t> unrated;
  for (std::size_t leaf = 0; leaf < analysis.LeafFeatures.size(); ++leaf) {
    const std::size_t f = analysis.LeafFeatures[leaf];
    const Feature& feature = analysis.Features[f];
    // Every file's value moved by 1 moves the averaged score by this much,
    // the product of the weights down to the leaf (/ 100 each), over
    // FileDenominator.
    const ExactWhole unit =
        analysis.ExactRanking
            ? Absolute(ExactWhole{true, feature.Weight} * analysis.ExactReachOf(f) *
                       analysis.LevelScale[static_cast<std::size_t>(feature.Depth)])
            : ExactWhole{false, 0};
    const double realUnit = std::fabs(analysis.Reach[f] * feature.Weight / 100);
    bool rated = false;
    // Starts below every possible stake, so the first real one replaces it; option 0 means that no
    // cell of the leaf has anything at stake.
    Stake widest{{true, -1}, -1, static_cast<std::int32_t>(f), 0};
    for (int o = 0; o < options; ++o) {
      const std::size_t cell = leaf * static_cast<std::size_t>(options) + static_cast<std::size_t>(o);
      const std::int32_t range = panel.Highest[cell] - panel.Lowest[cell];
      // Must come before the range test: a cell where all files agree on 50 has no spread but is
      // rated.
      rated = rated || panel.Highest[cell] != 0 || panel.Lowest[cell] != 0;
      if (range == 0) continue;
      Stake stake{unit * ExactWhole{true, range}, realUnit * range, static_cast<std::int32_t>(f), o + 1};
      // A weight of 0 on the way down leaves nothing at stake however wide the range.
      if (stake.Exact.Known && stake.Exact.Value == 0) continue;
      if (!stake.Exact.Known && stake.Real == 0) continue;
      agenda.Offer(stake);
      if (Before(stake, widest)) widest = stake;
    }
    if (!rated) unrated.push_back(static_cast<std::int32_t>(f));
    // A small tree shows all its leaves, even those without spread; a larger one offers only
    // leaves with something at stake.
    if (analysis.LeafFeatures.size() <= SpreadMapRows || widest.Option > 0) mapped.Offer(widest);
  }
  std::vector<DisagreementCell> cells;
  std::vector<std::int64_t> leaves;
  for (const Stake& stake : agenda.Kept) {
    DisagreementCell cell;
    cell.Feature = stake.Feature;
    cell.Option = stake.Option;
    const std::int64_t leaf = analysis.Features[static_cast<std::size_t>(stake.Feature)].Leaf;
    const std::size_t at = static_cast<std::size_t>(leaf) * options + static_cast<std::size_t>(stake.Option - 1);
    cell.Lowest = panel.Lowest[at];
    cell.Highest = panel.Highest[at];
    cell.AtStake = stake.Exact.Known ? Figure(stake.Real, Reduced({true, stake.Exact.Value, analysis.FileDenominator}))
                                     : Figure(stake.Real);
    cells.push_back(std::move(cell));
  }
  // Matches cells index by index only until ReadCellValues returns, since that call may remove
  // cells.
  for (const DisagreementCell& cell : cells) {
    leaves.push_back(analysis.Features[static_cast<std::size_t>(cell.Feature)].Leaf);
  }
  // Needs Lowest and Highest already set, as it checks each value against them. A dropped cell is
  // not replaced by the next best one.
  ReadCellValues(panel, analysis.Plan.Directory, options, leaves, cells);
  for (DisagreementCell& cell : cells) {
    cell.StandardDeviation = ValuesDeviation(cell.Values);
    cell.Outlier = OutlierOf(cell.Values);
  }
  explanation.Disagreement = std::move(cells);

  std::vector<Stake> rows = mapped.Kept;
  // The rows were chosen by stake but are shown in the order of the tree.
  std::sort(rows.begin(), rows.end(), [](const Stake& a, const Stake& b) { return a.Feature < b.Feature; });
  for (const Stake& row : rows) {
    SpreadRow spread;
    spread.Feature = row.Feature;
    const std::int64_t leaf = analysis.Features[static_cast<std::size_t>(row.Feature)].Leaf;
    for (int o = 0; o < options; ++o) {
      const std::size_t cell = static_cast<std::size_t>(leaf) * options + static_cast<std::size_t>(o);
      spread.Ranges.push_back(static_cast<std::int16_t>(panel.Highest[cell] - panel.Lowest[cell]));
    }
    explanation.SpreadMap.push_back(std::move(spread));
  }

  if (unrated.empty()) return;
  explanation.Unrated = unrated;
  // Inner features start as unrated and leaves as rated, unless listed in unrated. The upward pass
  // then clears the parent of every cleared feature, so an inner feature stays flagged only if all
  // leaves below it are unrated.
  std::vector<bool> flags(analysis.Features.size(), true);
  for (std::size_t f = 0; f < analysis.Features.size(); ++f) {
    if (analysis.Features[f].Leaf >= 0) flags[f] = false;
  }
  for (std::int32_t f : unrated) flags[static_cast<std::size_t>(f)] = true;
  // Children come before their parent in reverse pre-order.
  for (std::size_t f = analysis.Features.size(); f-- > 0;) {
    const std::int32_t parent = analysis.Features[f].Parent;
    if (parent >= 0 && !flags[f]) flags[static_cast<std::size_t>(parent)] = false;
  }
  explanation.UnratedFeature = std::move(flags);
}
