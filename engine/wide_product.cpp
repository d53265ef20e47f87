/*
 * Orders a x b against c x d without losing a bit. Each product becomes a sign and a 256-bit
 * magnitude, put together from four 64-bit by 64-bit partial products. Signs are compared first,
 * and the magnitudes decide only where the signs agree.
 */
#include "engine/wide_product.h"

#include <cstdint>

namespace {

using Unsigned = unsigned __int128;

// A product's magnitude in four 64-bit words, the lowest first, and its sign.
struct Wide {
  std::uint64_t Word[4] = {0, 0, 0, 0};
  bool Negative = false;
};

Unsigned MagnitudeOf(WholeNumber value) {
  // Negating after the cast keeps the lowest value defined: its magnitude, 2^127, has no signed
  // counterpart.
  return value < 0 ? Unsigned{0} - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
}

Wide Product(WholeNumber a, WholeNumber b) {
  const Unsigned x = MagnitudeOf(a), y = MagnitudeOf(b);
  const std::uint64_t x0 = static_cast<std::uint64_t>(x), x1 = static_cast<std::uint64_t>(x >> 64);
  const std::uint64_t y0 = static_cast<std::uint64_t>(y), y1 = static_cast<std::uint64_t>(y >> 64);
  const Unsigned low = static_cast<Unsigned>(x0) * y0;
  const Unsigned middle1 = static_cast<Unsigned>(x0) * y1;
  const Unsigned middle2 = static_cast<Unsigned>(x1) * y0;
  const Unsigned high = static_cast<Unsigned>(x1) * y1;
  Wide out;
  out.Word[0] = static_cast<std::uint64_t>(low);
  // The second word and its carries into the third.
  const Unsigned second = (low >> 64) + static_cast<std::uint64_t>(middle1) + static_cast<std::uint64_t>(middle2);
  out.Word[1] = static_cast<std::uint64_t>(second);
  // Four terms below 2^64 cannot overflow 128 bits, so no carry is lost.
  const Unsigned third = (second >> 64) + (middle1 >> 64) + (middle2 >> 64) + static_cast<std::uint64_t>(high);
  out.Word[2] = static_cast<std::uint64_t>(third);
  out.Word[3] = static_cast<std::uint64_t>((third >> 64) + (high >> 64));
  // A zero product never counts as negative, so 0 x -5 equals 0 x 7.
  out.Negative = (a < 0) != (b < 0) && x != 0 && y != 0;
  return out;
}

int CompareMagnitudes(const Wide& p, const Wide& q) {
  for (int k = 3; k >= 0; --k) {
    if (p.Word[k] != q.Word[k]) return p.Word[k] < q.Word[k] ? -1 : 1;
  }
  return 0;
}

}  // namespace

int CompareProducts(WholeNumber a, WholeNumber b, WholeNumber c, WholeNumber d) {
  const Wide p = Product(a, b), q = Product(c, d);
  if (p.Negative != q.Negative) return p.Negative ? -1 : 1;
  const int magnitudes = CompareMagnitudes(p, q);
  // Of two negative products, the larger magnitude is the smaller number.
  return p.Negative ? -magnitudes : magnitudes;
}
