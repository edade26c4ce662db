#include "params/plain_inverse.h"

#include <bit>

#include "params/param_table.h"
#include "params/value_text.h"

namespace plomir {

namespace {

// Non-negative doubles order as their bit patterns do, so the normalized range
// [0, 1] is the integer range [0, kOneBits] and a search can bisect it.
constexpr uint64_t kOneBits = 0x3FF0000000000000ull;

double fromBits(uint64_t b) {
  return std::bit_cast<double>(b);
}

// paramToPlain never decreases as x grows (each curve is increasing and its
// rounding keeps that order), so "first x whose plain value reaches p" is a
// bisection. Returns kOneBits + 1 when even x = 1 stays below p.
uint64_t firstReaching(uint32_t id, double p, bool strictlyAbove) {
  uint64_t lo = 0;
  uint64_t hi = kOneBits + 1;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const double f = paramToPlain(id, fromBits(mid));
    if (strictlyAbove ? f > p : f >= p) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The value in [lo, hi] with the most trailing zero bits: the shortest binary
// value of the range.
uint64_t fewestBits(uint64_t lo, uint64_t hi) {
  if (lo == hi) return lo;
  const int top = 63 - std::countl_zero(lo ^ hi);
  const uint64_t below = (uint64_t{1} << top) - 1;
  if ((lo & (below | (uint64_t{1} << top))) == 0) return lo;
  return hi & ~below;
}

// The value in [lo, hi] that reads as the decimal with the fewest places, up
// to nine; false when none does. Every whole number and power of ten used here
// is exact, so each candidate is one correctly rounded division.
bool fewestDecimalPlaces(uint64_t lo, uint64_t hi, uint64_t& out) {
  const double a = fromBits(lo);
  const double b = fromBits(hi);
  double scale = 1.0;
  for (int d = 0; d <= 9; ++d) {
    const int64_t first = static_cast<int64_t>(a * scale);
    for (int64_t r = first - 1; r <= first + 2; ++r) {
      const double c = static_cast<double>(r) / scale;
      if (c >= a && c <= b) {
        out = std::bit_cast<uint64_t>(c);
        return true;
      }
    }
    scale *= 10.0;
  }
  return false;
}

// What a host gets when its user types the value text it shows for this plain
// value; false when that is not one of [lo, hi].
bool typedValueText(uint32_t id, uint64_t lo, uint64_t hi, uint64_t& out) {
  char text[64];
  formatParamValue(id, fromBits(lo), text);
  char16_t typed[64];
  for (int i = 0; i < 64; ++i) typed[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  double v = 0.0;
  if (readParamText(id, typed, v) != TextRead::kRead) return false;
  const uint64_t b = std::bit_cast<uint64_t>(v);
  if (b < lo || b > hi) return false;
  out = b;
  return true;
}

// Among the normalized values [lo, hi] that all give the same plain value, the
// one a host most likely holds: a short decimal (preset and default values),
// else the one the value text types in as, else one a 32-bit float carries
// (hosts that keep automation in floats), else the shortest binary one.
uint64_t pickRepresentative(uint32_t id, uint64_t lo, uint64_t hi) {
  uint64_t chosen = 0;
  if (fewestDecimalPlaces(lo, hi, chosen)) return chosen;
  if (typedValueText(id, lo, hi, chosen)) return chosen;
  return fewestBits(lo, hi);
}

// The chosen one of the normalized values that give exactly this plain value.
double representativeOf(uint32_t id, double value) {
  const uint64_t lo = firstReaching(id, value, false);
  const uint64_t hi = firstReaching(id, value, true) - 1;
  return fromBits(pickRepresentative(id, lo, hi));
}

}  // namespace

double plainToParamExact(uint32_t id, double plain) {
  if (id < kEditableParamCount && kParamTable[id].stepCount > 0) return plainToParam(id, plain);
  if (plain != plain) return 0.0;
  const uint64_t lo = firstReaching(id, plain, false);
  if (lo > kOneBits) return representativeOf(id, paramToPlain(id, 1.0));
  const double reached = paramToPlain(id, fromBits(lo));
  // A plain value between two neighbouring ones goes to the nearer, the lower
  // on a tie.
  if (reached != plain && lo > 0) {
    const double below = paramToPlain(id, fromBits(lo - 1));
    if (plain - below <= reached - plain) return representativeOf(id, below);
  }
  return representativeOf(id, reached);
}

}  // namespace plomir
