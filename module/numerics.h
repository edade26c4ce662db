#pragma once

#include <bit>
#include <cstdint>

// The plug-in's own approximations of 2^y, log2 and sine. Parameter texts,
// engine coefficients and editor pixels are all derived from them, so every
// operation is written in a fixed order and no library routine is involved:
// the results must be the same on every machine and compiler.

namespace plomir {

inline double clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;  // also catches NaN
  if (v > 1.0) return 1.0;
  return v;
}

inline double fastExp2(double y) {
  if (!(y >= -60.0)) y = -60.0;  // NaN lands on the lower bound
  if (y > 60.0) y = 60.0;
  // floor by truncation: y is bounded, so the conversion is always defined
  int64_t n = static_cast<int64_t>(y);
  if (static_cast<double>(n) > y) n -= 1;
  const double t = (y - static_cast<double>(n)) * 0.6931471805599453;
  const double p =
      ((((((t / 720.0 + 1.0 / 120.0) * t + 1.0 / 24.0) * t + 1.0 / 6.0) * t + 0.5) * t + 1.0) * t + 1.0);
  const double scale = std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52);
  return p * scale;
}

inline double fastLog2(double b) {
  if (!(b >= 1e-18)) b = 1e-18;
  if (b > 1e18) b = 1e18;
  double e = 0.0;
  while (b >= 2.0) {
    b *= 0.5;
    e += 1.0;
  }
  while (b < 1.0) {
    b *= 2.0;
    e -= 1.0;
  }
  const double u = (b - 1.0) / (b + 1.0);
  const double w = u * u;
  return ((((w / 9.0 + 1.0 / 7.0) * w + 0.2) * w + 1.0 / 3.0) * w + 1.0) * (u * 2.8853900817779268) + e;
}

// fastSin of x once the whole turns q of x / 2pi are known.
inline double fastSinFromTurns(double x, double q) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr double kPi = 3.141592653589793;
  constexpr double kHalfPi = 1.5707963267948966;
  double r = x - q * kTwoPi;
  if (r > kPi) r = r - kTwoPi;
  if (r < -kPi) r = r + kTwoPi;
  if (r > kHalfPi) {
    r = kPi - r;
  } else if (r < -kHalfPi) {
    r = -kPi - r;
  }
  const double g = r * r;
  return (((((g * -2.505210838544172e-8 + 2.7557319223985893e-6) * g + -0.0001984126984126984) * g +
             0.008333333333333333) * g + -0.16666666666666666) * g + 1.0) * r;
}

inline double fastSin(double x) {
  constexpr double kTwoPi = 6.283185307179586;
  double q = x / kTwoPi;
  // Truncate toward zero through an integer; from 2^52 on every double is
  // already whole, and NaN or infinity pass through unchanged.
  if (q < 4503599627370496.0 && q > -4503599627370496.0) q = static_cast<double>(static_cast<int64_t>(q));
  return fastSinFromTurns(x, q);
}

}  // namespace plomir
