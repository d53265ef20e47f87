#include "engine/value_sums.h"

#include <algorithm>

namespace {

// A 32-bit sum of 16-bit values holds this many files.
constexpr std::int32_t NarrowSumFiles = 65535;

// A stretch of one file's values added into the sums and kept in the
// lowest and highest value of each cell so far, its zeros, values
// outside 0 to 100 and the largest |value| counted, in one sweep. The
// stretch starts at a whole leaf; it is taken in blocks of whole leaves with
// a fixed length, which the compiler turns into vector code, and the zeros
// are counted per position in the block and then added up per option.
template <int Options>
[[gnu::always_inline]] inline void SweepValues(std::int32_t* __restrict sums, std::int16_t* __restrict lowest,
                                               std::int16_t* __restrict highest,
                                               const std::int16_t* __restrict values,
                                               std::size_t cells, ValueCounts& counts) {
  constexpr std::size_t Block = Options * 16;
  std::int32_t zeros[Block] = {};
  std::int32_t outside = 0;
  std::int32_t largest = 0;
  auto sweep = [&](std::size_t start, std::size_t length) {
    for (std::size_t j = 0; j < length; ++j) {
      const std::int32_t a = values[start + j];
      sums[start + j] += a;
      lowest[start + j] = static_cast<std::int16_t>(std::min<std::int32_t>(lowest[start + j], a));
      highest[start + j] = static_cast<std::int16_t>(std::max<std::int32_t>(highest[start + j], a));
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

[[gnu::always_inline]] inline void SweepSwitch(std::int32_t* sums, std::int16_t* lowest, std::int16_t* highest,
                                               const std::int16_t* values, std::size_t cells, int options,
                                               ValueCounts& counts) {
  switch (options) {
    case 1: return SweepValues<1>(sums, lowest, highest, values, cells, counts);
    case 2: return SweepValues<2>(sums, lowest, highest, values, cells, counts);
    case 3: return SweepValues<3>(sums, lowest, highest, values, cells, counts);
    case 4: return SweepValues<4>(sums, lowest, highest, values, cells, counts);
    case 5: return SweepValues<5>(sums, lowest, highest, values, cells, counts);
    case 6: return SweepValues<6>(sums, lowest, highest, values, cells, counts);
    case 7: return SweepValues<7>(sums, lowest, highest, values, cells, counts);
    case 8: return SweepValues<8>(sums, lowest, highest, values, cells, counts);
    case 9: return SweepValues<9>(sums, lowest, highest, values, cells, counts);
    default: return;
  }
}

void SweepPlain(std::int32_t* sums, std::int16_t* lowest, std::int16_t* highest, const std::int16_t* values,
                std::size_t cells, int options, ValueCounts& counts) {
  SweepSwitch(sums, lowest, highest, values, cells, options, counts);
}

// The same sweep in 32-byte vectors where the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("arch=x86-64-v3")]] void SweepWide(std::int32_t* sums, std::int16_t* lowest, std::int16_t* highest,
                                                 const std::int16_t* values, std::size_t cells, int options,
                                                 ValueCounts& counts) {
  SweepSwitch(sums, lowest, highest, values, cells, options, counts);
}
#endif

void SweepAnyCount(std::int32_t* sums, std::int16_t* lowest, std::int16_t* highest, const std::int16_t* values,
                   std::size_t cells, int options, ValueCounts& counts) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return SweepWide(sums, lowest, highest, values, cells, options, counts);
#endif
  SweepPlain(sums, lowest, highest, values, cells, options, counts);
}

}  // namespace

SharedSums::SharedSums(Panel& panel, int options, std::size_t files)
    : Of(&panel),
      StretchCells(static_cast<std::size_t>(std::max(1, options)) * 16 * 256),
      Stretches((panel.Sums.size() + StretchCells - 1) / StretchCells),
      Locks(Stretches),
      FilesIn(Stretches, 0) {
  if (files > static_cast<std::size_t>(NarrowSumFiles)) panel.WideSums.assign(panel.Sums.size(), 0);
  panel.Lowest.assign(panel.Sums.size(), INT16_MAX);
  panel.Highest.assign(panel.Sums.size(), INT16_MIN);
}

void SharedSums::Add(const std::int16_t* values, int options, std::size_t firstStretch, ValueCounts& counts) {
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
    SweepAnyCount(sums, Of->Lowest.data() + start, Of->Highest.data() + start, values + start, cells, options,
                  counts);
  }
}
