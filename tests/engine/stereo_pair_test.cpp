#include "engine/stereo_pair.h"

#include <gtest/gtest.h>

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
