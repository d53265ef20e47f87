#include "engine/counter_random.h"

#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t Multiplier0 = 0xD2511F53u, Multiplier1 = 0xCD9E8D57u;
constexpr std::uint32_t KeyStep0 = 0x9E3779B9u, KeyStep1 = 0xBB67AE85u;

// The logarithm of 2 in two parts: the first has trailing zeros enough that
// its product with any exponent of a double is exact.
const double Log2High = std::bit_cast<double>(std::uint64_t{0x3FE62E42FEE00000});
const double Log2Low = std::bit_cast<double>(std::uint64_t{0x3DEA39EF35793C76});
constexpr std::uint64_t RootTwoBits = 0x3FF6A09E667F3BCDull;  // sqrt(2), rounded down

// 2 / (2k + 1) for k from 0 to 10: the coefficients of the series below.
constexpr double SeriesCoefficient[11] = {2.0,      2.0 / 3,  2.0 / 5,  2.0 / 7,
                                          2.0 / 9,  2.0 / 11, 2.0 / 13, 2.0 / 15,
                                          2.0 / 17, 2.0 / 19, 2.0 / 21};

void Fill(SampleRandom& random) {
  const PhiloxWords counter{{random.Block, random.Stream, static_cast<std::uint32_t>(random.Sample),
                             static_cast<std::uint32_t>(random.Sample >> 32)}};
  random.Buffer = Philox(counter, random.Key[0], random.Key[1]);
  ++random.Block;
  random.Used = 0;
}

// The blocks first, first + 1, ... of the stream, `blocks` of them, four
// words each into `out`: the same rounds as Philox, for many counters side
// by side, which the compiler turns into vector code.
[[gnu::always_inline]] inline void PhiloxBlocks(const SampleRandom& random, std::uint32_t first, std::size_t blocks,
                                                std::uint32_t* out) {
  const std::uint32_t low = static_cast<std::uint32_t>(random.Sample);
  const std::uint32_t high = static_cast<std::uint32_t>(random.Sample >> 32);
  for (std::size_t b = 0; b < blocks; ++b) {
    std::uint32_t c0 = first + static_cast<std::uint32_t>(b), c1 = random.Stream, c2 = low, c3 = high;
    std::uint32_t key0 = random.Key[0], key1 = random.Key[1];
#pragma GCC unroll 10
    for (int round = 0; round < 10; ++round) {
      const std::uint64_t product0 = static_cast<std::uint64_t>(Multiplier0) * c0;
      const std::uint64_t product1 = static_cast<std::uint64_t>(Multiplier1) * c2;
      const std::uint32_t n0 = static_cast<std::uint32_t>(product1 >> 32) ^ c1 ^ key0;
      const std::uint32_t n2 = static_cast<std::uint32_t>(product0 >> 32) ^ c3 ^ key1;
      c1 = static_cast<std::uint32_t>(product1);
      c3 = static_cast<std::uint32_t>(product0);
      c0 = n0;
      c2 = n2;
      key0 += KeyStep0;
      key1 += KeyStep1;
    }
    out[4 * b] = c0;
    out[4 * b + 1] = c1;
    out[4 * b + 2] = c2;
    out[4 * b + 3] = c3;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight blocks first to first + 7 in 32-byte vectors, one block per 32-bit
// lane: the products of the rounds formed for the even and the odd lanes
// apart (a 32 x 32-bit product per 64-bit lane) and put back together,
// then the four words of each block written side by side. The same words
// as PhiloxBlocks.
[[gnu::target("arch=x86-64-v3")]] void PhiloxEight(const SampleRandom& random, std::uint32_t first,
                                                  std::uint32_t* out) {
  __m256i c0 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i c1 = _mm256_set1_epi32(static_cast<int>(random.Stream));
  __m256i c2 = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(random.Sample)));
  __m256i c3 = _mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(random.Sample >> 32)));
  const __m256i m0 = _mm256_set1_epi64x(Multiplier0), m1 = _mm256_set1_epi64x(Multiplier1);
  std::uint32_t key0 = random.Key[0], key1 = random.Key[1];
#pragma GCC unroll 10
  for (int round = 0; round < 10; ++round) {
    const __m256i p0even = _mm256_mul_epu32(c0, m0), p0odd = _mm256_mul_epu32(_mm256_srli_epi64(c0, 32), m0);
    const __m256i p1even = _mm256_mul_epu32(c2, m1), p1odd = _mm256_mul_epu32(_mm256_srli_epi64(c2, 32), m1);
    const __m256i high0 = _mm256_blend_epi32(_mm256_srli_epi64(p0even, 32), p0odd, 0xAA);
    const __m256i low0 = _mm256_blend_epi32(p0even, _mm256_slli_epi64(p0odd, 32), 0xAA);
    const __m256i high1 = _mm256_blend_epi32(_mm256_srli_epi64(p1even, 32), p1odd, 0xAA);
    const __m256i low1 = _mm256_blend_epi32(p1even, _mm256_slli_epi64(p1odd, 32), 0xAA);
    c0 = _mm256_xor_si256(_mm256_xor_si256(high1, c1), _mm256_set1_epi32(static_cast<int>(key0)));
    c2 = _mm256_xor_si256(_mm256_xor_si256(high0, c3), _mm256_set1_epi32(static_cast<int>(key1)));
    c1 = low1;
    c3 = low0;
    key0 += KeyStep0;
    key1 += KeyStep1;
  }
  // Lanes to blocks: pairs of words, then the four words of a block, each
  // 16-byte half holding one block.
  const __m256i a = _mm256_unpacklo_epi32(c0, c1), b = _mm256_unpackhi_epi32(c0, c1);
  const __m256i c = _mm256_unpacklo_epi32(c2, c3), d = _mm256_unpackhi_epi32(c2, c3);
  const __m256i blocks04 = _mm256_unpacklo_epi64(a, c), blocks15 = _mm256_unpackhi_epi64(a, c);
  const __m256i blocks26 = _mm256_unpacklo_epi64(b, d), blocks37 = _mm256_unpackhi_epi64(b, d);
  auto* words = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(words, _mm256_permute2x128_si256(blocks04, blocks15, 0x20));
  _mm256_storeu_si256(words + 1, _mm256_permute2x128_si256(blocks26, blocks37, 0x20));
  _mm256_storeu_si256(words + 2, _mm256_permute2x128_si256(blocks04, blocks15, 0x31));
  _mm256_storeu_si256(words + 3, _mm256_permute2x128_si256(blocks26, blocks37, 0x31));
}
#endif

// The next `count` words, as Next() would hand them out one by one; with
// `Vector`, in a function for 32-byte vectors, eight blocks at a time.
template <bool Vector>
[[gnu::always_inline]] inline void NextWords(SampleRandom& random, std::uint32_t* out, std::size_t count) {
  std::size_t k = 0;
  while (k < count && random.Used < 4) out[k++] = random.Buffer.Word[random.Used++];
  std::size_t blocks = (count - k) / 4;
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (Vector) {
    for (; blocks >= 8; blocks -= 8, k += 32) {
      PhiloxEight(random, random.Block, out + k);
      random.Block += 8;
    }
  }
#endif
  PhiloxBlocks(random, random.Block, blocks, out + k);
  random.Block += static_cast<std::uint32_t>(blocks);
  k += 4 * blocks;
  if (k < count) {
    Fill(random);
    while (k < count) out[k++] = random.Buffer.Word[random.Used++];
  }
}

// -log(u) without a branch, so that a loop of it turns into vector code:
// the mantissa taken from the bits with the exponent of 1, or of 1/2 where
// it lies at or above sqrt(2) (compared as bits); the exponent read as a
// double by setting its bits under those of 2^52.
[[gnu::always_inline]] inline double NegativeLogInline(double u) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(u);
  const std::uint64_t mantissa = bits & 0x000FFFFFFFFFFFFFull;
  const std::uint64_t above = mantissa >= (RootTwoBits & 0x000FFFFFFFFFFFFFull);
  const double m = std::bit_cast<double>(mantissa | (0x3FF0000000000000ull - (above << 52)));
  const double e = std::bit_cast<double>(0x4330000000000000ull | ((bits >> 52) + above)) - (0x1p52 + 1023);
  const double f = m - 1;  // exact: m lies within a factor of 2 of 1
  const double s = f / (2 + f);
  const double z = s * s;
  double series = SeriesCoefficient[10];
#pragma GCC unroll 9
  for (int k = 9; k >= 1; --k) series = series * z + SeriesCoefficient[k];
  const double logM = s * SeriesCoefficient[0] + s * (z * series);
  return -(e * Log2High + (e * Log2Low + logM));
}

constexpr std::size_t Batch = 256;

template <bool Vector>
[[gnu::always_inline]] inline void ExponentialBody(SampleRandom& random, double* out, std::size_t count) {
  std::uint32_t words[Batch];
  for (std::size_t first = 0; first < count; first += Batch) {
    const std::size_t n = count - first < Batch ? count - first : Batch;
    NextWords<Vector>(random, words, n);
    for (std::size_t k = 0; k < n; ++k) out[first + k] = NegativeLogInline(OpenUnit(words[k]));
  }
}

template <bool Vector>
[[gnu::always_inline]] inline void UniformBody(SampleRandom& random, double* out, std::size_t count) {
  std::uint32_t words[Batch];
  for (std::size_t first = 0; first < count; first += Batch) {
    const std::size_t n = count - first < Batch ? count - first : Batch;
    NextWords<Vector>(random, words, n);
    for (std::size_t k = 0; k < n; ++k) out[first + k] = OpenUnit(words[k]);
  }
}

void ExponentialPlain(SampleRandom& random, double* out, std::size_t count) {
  ExponentialBody<false>(random, out, count);
}
void UniformPlain(SampleRandom& random, double* out, std::size_t count) { UniformBody<false>(random, out, count); }

// The same in 32-byte vectors where the processor has them: the same
// operations on each draw, so the same numbers.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("arch=x86-64-v3")]] void ExponentialWide(SampleRandom& random, double* out, std::size_t count) {
  ExponentialBody<true>(random, out, count);
}
[[gnu::target("arch=x86-64-v3")]] void UniformWide(SampleRandom& random, double* out, std::size_t count) {
  UniformBody<true>(random, out, count);
}
bool Wide() {
  static const bool wide =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
  return wide;
}
#endif

}  // namespace

PhiloxWords Philox(PhiloxWords counter, std::uint32_t key0, std::uint32_t key1) {
  std::uint32_t* c = counter.Word;
  for (int round = 0; round < 10; ++round) {
    if (round > 0) {
      key0 += KeyStep0;
      key1 += KeyStep1;
    }
    const std::uint64_t product0 = static_cast<std::uint64_t>(Multiplier0) * c[0];
    const std::uint64_t product1 = static_cast<std::uint64_t>(Multiplier1) * c[2];
    const std::uint32_t next[4] = {static_cast<std::uint32_t>(product1 >> 32) ^ c[1] ^ key0,
                                   static_cast<std::uint32_t>(product1),
                                   static_cast<std::uint32_t>(product0 >> 32) ^ c[3] ^ key1,
                                   static_cast<std::uint32_t>(product0)};
    for (int k = 0; k < 4; ++k) c[k] = next[k];
  }
  return counter;
}

std::uint32_t SampleRandom::Next() {
  if (Used == 4) Fill(*this);
  return Buffer.Word[Used++];
}

SampleRandom SampleStream(std::uint64_t seed, std::uint32_t stream, std::uint64_t sample) {
  SampleRandom random;
  random.Key[0] = static_cast<std::uint32_t>(seed);
  random.Key[1] = static_cast<std::uint32_t>(seed >> 32);
  random.Stream = stream;
  random.Sample = sample;
  return random;
}

// u = m x 2^e with m within [sqrt(1/2), sqrt(2)), taken from the bits; then
// log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, summed as the
// series s (2 + 2/3 z + 2/5 z^2 + ...) in z = s^2 up to z^10, past which the
// terms fall below 2^-55 of the sum.
double NegativeLog(double u) { return NegativeLogInline(u); }

void ExponentialDraws(SampleRandom& random, double* out, std::size_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (Wide()) return ExponentialWide(random, out, count);
#endif
  ExponentialPlain(random, out, count);
}

void UniformDraws(SampleRandom& random, double* out, std::size_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (Wide()) return UniformWide(random, out, count);
#endif
  UniformPlain(random, out, count);
}
std::uint32_t DrawBelow(SampleRandom& random, std::uint32_t bound) {
  std::uint64_t product = static_cast<std::uint64_t>(random.Next()) * bound;
  if (static_cast<std::uint32_t>(product) < bound) {
    const std::uint32_t uneven = (0u - bound) % bound;
    while (static_cast<std::uint32_t>(product) < uneven) {
      product = static_cast<std::uint64_t>(random.Next()) * bound;
    }
  }
  return static_cast<std::uint32_t>(product >> 32);
}
