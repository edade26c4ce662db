#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace plomir {

// Left in lane 0, right in lane 1 of one SSE2 register. Both channels of the
// body run the same operations in the same order, so each lane computes
// exactly what the scalar expression would; only the instruction count halves.
typedef double StereoPair __attribute__((vector_size(16)));
typedef int64_t StereoMask __attribute__((vector_size(16)));

// Two adjacent doubles of the record, which promises only 8-byte alignment.
typedef double UnalignedPair __attribute__((vector_size(16), aligned(8)));

inline StereoPair loadPair(const double* p) { return *reinterpret_cast<const UnalignedPair*>(p); }
inline void storePair(double* p, StereoPair v) { *reinterpret_cast<UnalignedPair*>(p) = v; }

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

// Masks are combined and applied with the SSE2 bit operations themselves:
// written as plain vector arithmetic, a mask combined from two comparisons is
// rebuilt lane by lane through integer registers.
inline StereoMask maskBoth(StereoMask a, StereoMask b) {
  return reinterpret_cast<StereoMask>(_mm_and_pd(reinterpret_cast<__m128d>(a), reinterpret_cast<__m128d>(b)));
}

inline StereoMask maskEither(StereoMask a, StereoMask b) {
  return reinterpret_cast<StereoMask>(_mm_or_pd(reinterpret_cast<__m128d>(a), reinterpret_cast<__m128d>(b)));
}

// b and not a.
inline StereoMask maskButNot(StereoMask a, StereoMask b) {
  return reinterpret_cast<StereoMask>(_mm_andnot_pd(reinterpret_cast<__m128d>(a), reinterpret_cast<__m128d>(b)));
}

inline StereoPair pairSelect(StereoMask mask, StereoPair a, StereoPair b) {
  const __m128d m = reinterpret_cast<__m128d>(mask);
  return reinterpret_cast<StereoPair>(
      _mm_or_pd(_mm_and_pd(m, reinterpret_cast<__m128d>(a)), _mm_andnot_pd(m, reinterpret_cast<__m128d>(b))));
}

// fastExp2 of both lanes, operation for operation, with selects for its
// clamps and its floor.
inline StereoPair fastExp2Pair(StereoPair y) {
  y = pairSelect(y >= -60.0, y, StereoPair{-60.0, -60.0});  // NaN lands on the lower bound
  y = pairSelect(y > 60.0, StereoPair{60.0, 60.0}, y);
  // Within +-60 the 32-bit truncation is exact; one step down where it rose.
  StereoPair n = reinterpret_cast<StereoPair>(_mm_cvtepi32_pd(_mm_cvttpd_epi32(reinterpret_cast<__m128d>(y))));
  n = n - pairMasked(n > y, StereoPair{1.0, 1.0});
  const StereoPair t = (y - n) * 0.6931471805599453;
  const StereoPair p =
      ((((((t / 720.0 + 1.0 / 120.0) * t + 1.0 / 24.0) * t + 1.0 / 6.0) * t + 0.5) * t + 1.0) * t + 1.0);
  // n + 1023 lands in the low mantissa bits of n + 1023 + 2^52, exactly, and
  // the shift moves it into the exponent, leaving sign and mantissa clear.
  const __m128i biased = reinterpret_cast<__m128i>(n + (1023.0 + 4503599627370496.0));
  return p * reinterpret_cast<StereoPair>(_mm_slli_epi64(biased, 52));
}

// fastSin of both lanes, operation for operation, with selects in place of
// its range-reduction branches: the fold feeds it audio, whose sign and size
// no branch predictor can guess.
inline StereoPair fastSinPairFromTurns(StereoPair x, StereoPair turns) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kPi = 3.141592653589793;
  constexpr double kHalfPi = 1.5707963267948966;
  StereoPair r = x - turns * kTwoPi;
  r = pairSelect(r > kPi, r - kTwoPi, r);
  r = pairSelect(r < -kPi, r + kTwoPi, r);
  const StereoMask high = r > kHalfPi;
  const StereoMask low = maskButNot(high, r < -kHalfPi);
  r = pairSelect(high, kPi - r, pairSelect(low, -kPi - r, r));
  const StereoPair g = r * r;
  return (((((g * -2.505210838544172e-8 + 2.7557319223985893e-6) * g + -0.0001984126984126984) * g +
            0.008333333333333333) * g + -0.16666666666666666) * g + 1.0) * r;
}

// The whole turns of x, truncated toward zero, exactly as fastSin takes them
// from x / 2pi; other lanes (2^52 turns and more, infinities, NaN) keep the
// quotient itself.
inline StereoPair wholeTurnsByDivision(StereoPair x) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kTwo52 = 4503599627370496.0;
  const StereoPair q = x / kTwoPi;
  const StereoMask whole = maskBoth(q < kTwo52, q > -kTwo52);
  // Truncation toward zero without leaving the register: below 2^52, adding
  // and removing 2^52 rounds the magnitude to a whole number exactly, and one
  // step down where that rounded up gives the truncated magnitude. 0 - t
  // restores the sign and turns a zero into +0, as the integer round trip
  // does.
  const StereoPair a = pairAbs(q);
  StereoPair t = (a + kTwo52) - kTwo52;
  t = t - pairMasked(t > a, StereoPair{1.0, 1.0});
  const StereoPair truncated = pairSelect(q < 0.0, 0.0 - t, t);
  return pairSelect(whole, truncated, q);
}

inline StereoPair fastSinPair(StereoPair x) {
  constexpr double kTwoPi = 6.283185307179586;
  // The division is the slow start of a long chain, and only its truncation
  // matters. x times the rounded reciprocal lies within 2^-22 of the rounded
  // quotient while below 2^30 turns, so it truncates to the same whole number
  // unless it sits that close to a nonzero whole number; then, and for large
  // or non-finite x, the division decides. Below 2^30 turns the truncation
  // fits the 32-bit conversion, which also gives +0 for (-1, 0).
  const StereoPair estimate = x * (1.0 / kTwoPi);
  const __m128i whole = _mm_cvttpd_epi32(reinterpret_cast<__m128d>(estimate));
  const StereoPair turns = reinterpret_cast<StereoPair>(_mm_cvtepi32_pd(whole));
  const StereoPair fraction = pairAbs(estimate - turns);
  const StereoMask nearWhole =
      maskEither(maskBoth(fraction < 0x1p-20, turns != 0.0), fraction > 1.0 - 0x1p-20);
  const StereoMask clear = maskButNot(nearWhole, pairAbs(estimate) < 1073741824.0);
  if (_mm_movemask_pd(reinterpret_cast<__m128d>(clear)) != 3) {
    return fastSinPairFromTurns(x, wholeTurnsByDivision(x));
  }
  return fastSinPairFromTurns(x, turns);
}

}  // namespace plomir
