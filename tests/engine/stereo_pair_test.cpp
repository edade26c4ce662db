#include "engine/stereo_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "module/numerics.h"

namespace plomir {
namespace {

void expectSameBits(double a, double b, double x) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "x = " << x << ": " << a << " vs " << b;
}

TEST(StereoPair, FastSinPairMatchesFastSinBitForBit) {
  const double specials[] = {0.0, -0.0, 3.141592653589793, -3.141592653589793, 1.5707963267948966,
                             -1.5707963267948966, 6.283185307179586, 4.71238898038469, 1e-300, 4e-320,
                             1e15, -2.8e16, 1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double x : specials) {
    const StereoPair s = fastSinPair(StereoPair{x, -x});
    expectSameBits(s[0], fastSin(x), x);
    expectSameBits(s[1], fastSin(-x), -x);
  }
  // A dense sweep over the range the fold feeds it, and beyond.
  for (int i = -400000; i <= 400000; ++i) {
    const double x = i * 1.3e-4 + i * 1e-13;
    const double y = x * 37.0;
    const StereoPair s = fastSinPair(StereoPair{x, y});
    expectSameBits(s[0], fastSin(x), x);
    expectSameBits(s[1], fastSin(y), y);
  }
}

// The pair takes its whole turns from a product where that is safe and from
// the division otherwise; the two must never part, least of all next to a
// whole number of turns or at the 2^30-turn edge of the product's range.
TEST(StereoPair, FastSinPairMatchesFastSinNextToWholeTurns) {
  constexpr double kTwoPi = 6.283185307179586;
  const double turnCounts[] = {1.0, 2.0, 3.0, 7.0, 100.0, 1023.0, 65536.0, 999999.0, 1073741823.0,
                               1073741824.0, 1073741825.0, 4294967296.0};
  const double offsets[] = {0x1p-40, 0x1p-22, 0x1p-21, 0x1p-20, 0x1.01p-20, 0x1p-19, 0.5, 1.0 - 0x1p-20};
  auto expectAround = [](double x, int steps) {
    for (int i = 0; i < steps; ++i) x = std::nextafter(x, 0.0);
    for (int step = 0; step <= 2 * steps; ++step, x = std::nextafter(x, 2.0 * x)) {
      const StereoPair s = fastSinPair(StereoPair{x, -x});
      expectSameBits(s[0], fastSin(x), x);
      expectSameBits(s[1], fastSin(-x), -x);
    }
  };
  for (double n : turnCounts) {
    for (double offset : offsets) expectAround((n + offset) * kTwoPi, 3);
  }
  // Every whole turn up to 20000, where product and quotient round to either
  // side of the whole number.
  for (int n = 1; n <= 20000; ++n) expectAround(n * kTwoPi, 8);
  // Random magnitudes from 2^-30 to 2^40 at random signs.
  uint64_t state = 0x243f6a8885a308d3u;
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double unit = static_cast<double>(state >> 11) * 0x1p-53;
    const int exponent = static_cast<int>(state % 71) - 30;
    const double x = ((state & 1) ? -1.0 : 1.0) * std::ldexp(1.0 + unit, exponent);
    const double y = -x * 0.5;
    const StereoPair s = fastSinPair(StereoPair{x, y});
    expectSameBits(s[0], fastSin(x), x);
    expectSameBits(s[1], fastSin(y), y);
  }
}

TEST(StereoPair, FastExp2PairMatchesFastExp2BitForBit) {
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 59.999, 60.0, 60.5, -60.0, -60.5, -59.5, 1e300, -1e300,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 4e-320, -4e-320};
  for (double y : specials) {
    const StereoPair p = fastExp2Pair(StereoPair{y, -y});
    expectSameBits(p[0], fastExp2(y), y);
    expectSameBits(p[1], fastExp2(-y), -y);
  }
  // Every step of 1/4096 over the clamped range and past it, and the doubles
  // right next to whole numbers, where the floor turns.
  for (int i = -64 * 4096; i <= 64 * 4096; ++i) {
    const double y = i / 4096.0;
    const double below = std::nextafter(y, -100.0);
    const StereoPair p = fastExp2Pair(StereoPair{y, below});
    expectSameBits(p[0], fastExp2(y), y);
    expectSameBits(p[1], fastExp2(below), below);
  }
}

TEST(StereoPair, LaneHelpers) {
  const StereoPair v = {-1e-25, 3e-24};
  const StereoPair f = pairFlushed(v, 1e-24);
  EXPECT_EQ(std::memcmp(&f[0], "\0\0\0\0\0\0\0\0", 8), 0);  // +0, not -0
  EXPECT_EQ(f[1], 3e-24);
  const StereoPair a = pairAbs(StereoPair{-0.0, -2.5});
  EXPECT_EQ(std::memcmp(&a[0], "\0\0\0\0\0\0\0\0", 8), 0);
  EXPECT_EQ(a[1], 2.5);
  const StereoPair nan = pairFlushed(StereoPair{std::numeric_limits<double>::quiet_NaN(), 0.0}, 1e-24);
  EXPECT_NE(nan[0], nan[0]);
}

}  // namespace
}  // namespace plomir
