#pragma once

#include <cstdint>

namespace plomir {

// Left in lane 0, right in lane 1 of one SSE2 register. Both channels of the
// body run the same operations in the same order, so each lane computes
// exactly what the scalar expression would; only the instruction count halves.
typedef double StereoPair __attribute__((vector_size(16)));
typedef int64_t StereoMask __attribute__((vector_size(16)));

inline StereoPair pairAbs(StereoPair v) {
  return reinterpret_cast<StereoPair>(reinterpret_cast<StereoMask>(v) & 0x7FFFFFFFFFFFFFFF);
}

// Exactly +0 where the magnitude is below level; NaN is kept, as in the
// scalar comparison.
inline StereoPair pairFlushed(StereoPair v, double level) {
  const StereoMask small = pairAbs(v) < StereoPair{level, level};
  return reinterpret_cast<StereoPair>(reinterpret_cast<StereoMask>(v) & ~small);
}

// b where mask is set, else +0.
inline StereoPair pairMasked(StereoMask mask, StereoPair b) {
  return reinterpret_cast<StereoPair>(reinterpret_cast<StereoMask>(b) & mask);
}

inline StereoPair pairSelect(StereoMask mask, StereoPair a, StereoPair b) {
  return reinterpret_cast<StereoPair>((reinterpret_cast<StereoMask>(a) & mask) |
                                      (reinterpret_cast<StereoMask>(b) & ~mask));
}

// fastSin of both lanes, operation for operation, with selects in place of
// its range-reduction branches: the fold feeds it audio, whose sign and size
// no branch predictor can guess.
inline StereoPair fastSinPair(StereoPair x) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kPi = 3.141592653589793;
  constexpr double kHalfPi = 1.5707963267948966;
  const StereoPair q = x / kTwoPi;
  const StereoMask whole = (q < 4503599627370496.0) & (q > -4503599627370496.0);
  // Only lanes below 2^52 go through the integer; the others (and NaN) keep q.
  const StereoPair safe = pairMasked(whole, q);
  const StereoPair truncated = {static_cast<double>(static_cast<int64_t>(safe[0])),
                                static_cast<double>(static_cast<int64_t>(safe[1]))};
  StereoPair r = x - pairSelect(whole, truncated, q) * kTwoPi;
  r = pairSelect(r > kPi, r - kTwoPi, r);
  r = pairSelect(r < -kPi, r + kTwoPi, r);
  const StereoMask high = r > kHalfPi;
  const StereoMask low = ~high & (r < -kHalfPi);
  r = pairSelect(high, kPi - r, pairSelect(low, -kPi - r, r));
  const StereoPair g = r * r;
  return (((((g * -2.505210838544172e-8 + 2.7557319223985893e-6) * g + -0.0001984126984126984) * g +
            0.008333333333333333) * g + -0.16666666666666666) * g + 1.0) * r;
}

}  // namespace plomir
