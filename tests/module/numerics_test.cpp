/*
 * Tests the fast approximations of exp2, log2 and sine, and the clamp to 0..1, in two ways. A
 * table fixes results bit for bit at ordinary, limiting and non-finite arguments, so that any
 * change in the arithmetic shows; sweeps then bound the error against the standard library.
 * Further tests cover relations between results: whole powers of two, odd symmetry and the round
 * trip through both logarithm and power.
 */
#include "module/numerics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plomir {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Comparing bit patterns separates 0.0 from -0.0, which == treats as equal.
uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

struct ExactCase {
  const char* name;
  // A plain function pointer lets one table and one loop serve all four routines.
  double (*routine)(double);
  double argument;
  double expected;
};

// Parameter texts, engine coefficients and editor pixels are computed from
// these routines, so their results are pinned to the bit.
const ExactCase kExactCases[] = {
    {"clamp01 NaN", clamp01, kNaN, 0.0},
    {"clamp01 below", clamp01, -0.2, 0.0},
    {"clamp01 above", clamp01, 1.7, 1.0},
    {"clamp01 inside", clamp01, 0.3, 0.3},
    {"clamp01 -inf", clamp01, -kInf, 0.0},
    {"clamp01 +inf", clamp01, kInf, 1.0},
    {"fastExp2 0", fastExp2, 0.0, 1.0},
    {"fastExp2 1", fastExp2, 1.0, 2.0},
    {"fastExp2 -1", fastExp2, -1.0, 0.5},
    {"fastExp2 10", fastExp2, 10.0, 1024.0},
    {"fastExp2 half", fastExp2, 0.5, 1.4142134378429088},
    {"fastExp2 negative fraction", fastExp2, -3.7, 0.07694652562002441},
    {"fastExp2 just below zero", fastExp2, -0.001, 0.9992988101817979},
    {"fastExp2 large fraction", fastExp2, 12.345, 5202.538387018179},
    {"fastExp2 near top", fastExp2, 59.99, 1.1449487382869779e+18},
    {"fastExp2 top", fastExp2, 60.0, 0x1p60},
    {"fastExp2 above top", fastExp2, 75.0, 0x1p60},
    {"fastExp2 +inf", fastExp2, kInf, 0x1p60},
    {"fastExp2 bottom", fastExp2, -60.0, 0x1p-60},
    {"fastExp2 below bottom", fastExp2, -1000.0, 0x1p-60},
    {"fastExp2 NaN", fastExp2, kNaN, 0x1p-60},
    {"fastLog2 1", fastLog2, 1.0, 0.0},
    {"fastLog2 2", fastLog2, 2.0, 1.0},
    {"fastLog2 half", fastLog2, 0.5, -1.0},
    {"fastLog2 1024", fastLog2, 1024.0, 10.0},
    {"fastLog2 100", fastLog2, 100.0, 6.643856174180843},
    {"fastLog2 small", fastLog2, 3e-7, -21.668534163502002},
    {"fastLog2 7.5", fastLog2, 7.5, 2.906890004855662},
    {"fastLog2 top", fastLog2, 1e18, 59.79470556089684},
    {"fastLog2 above top", fastLog2, 1e30, 59.79470556089684},
    {"fastLog2 zero", fastLog2, 0.0, -59.79470570797258},
    {"fastLog2 negative", fastLog2, -5.0, -59.79470570797258},
    {"fastLog2 NaN", fastLog2, kNaN, -59.79470570797258},
    {"fastSin 0", fastSin, 0.0, 0.0},
    {"fastSin pi", fastSin, 3.141592653589793, 0.0},
    {"fastSin half pi", fastSin, 1.5707963267948966, 0.9999999437410511},
    {"fastSin 100", fastSin, 100.0, -0.5063656411097065},
    {"fastSin 2.5", fastSin, 2.5, 0.5984721441034561},
    {"fastSin -2.5", fastSin, -2.5, -0.5984721441034561},
    {"fastSin 4", fastSin, 4.0, -0.756802495285939},
    {"fastSin -7", fastSin, -7.0, -0.6569865987166761},
    {"fastSin 1e6", fastSin, 1e6, -0.3499935021035331},
};

TEST(NumericsTest, ExactResults) {
  for (const ExactCase& c : kExactCases) {
    // The message prints rounded decimals, so a difference in the last bits can show two
    // equal-looking numbers.
    EXPECT_EQ(bits(c.routine(c.argument)), bits(c.expected))
        << c.name << ": got " << c.routine(c.argument) << " expected " << c.expected;
  }
}

TEST(NumericsTest, FastExp2WholeNumbersArePowersOfTwo) {
  // Includes both ends, where the result stops growing or shrinking: the table expects 2^60 for 75
  // as well, and 2^-60 for -1000.
  for (int n = -60; n <= 60; ++n) {
    EXPECT_EQ(fastExp2(n), std::ldexp(1.0, n)) << n;
  }
}

// Sweeps against the library routines: the stated accuracy of each routine.
TEST(NumericsTest, AccuracyAcrossRange) {
  double worstExp = 0.0;
  for (double y = -60.0; y <= 60.0; y += 0.00731) {
    // The error is relative, because the results span 120 powers of two and an absolute bound
    // would say nothing about the small ones.
    worstExp = std::fmax(worstExp, std::fabs(fastExp2(y) / std::exp2(y) - 1.0));
  }
  EXPECT_LT(worstExp, 1e-5);

  double worstLog = 0.0;
  // Stays within ±59, clear of the ends near ±59.79 where the table shows results levelling off.
  // The error is absolute here, since the logarithm passes through 0.
  for (double e = -59.0; e <= 59.0; e += 0.00917) {
    const double b = std::exp2(e);
    worstLog = std::fmax(worstLog, std::fabs(fastLog2(b) - std::log2(b)));
  }
  EXPECT_LT(worstLog, 2e-6);

  double worstSin = 0.0;
  // Covers about 32 periods on either side of 0, so the reduction of large arguments is tested
  // along with the curve itself.
  for (double x = -200.0; x <= 200.0; x += 0.000913) {
    worstSin = std::fmax(worstSin, std::fabs(fastSin(x) - std::sin(x)));
  }
  EXPECT_LT(worstSin, 1e-7);
}

TEST(NumericsTest, FastSinIsOdd) {
  for (double x = 0.0; x < 50.0; x += 0.37) {
    // The loop starts at 0, where the bits demand that -0.0 gives -0.0, as fastSin(0.0) is fixed
    // at 0.0 in the table.
    EXPECT_EQ(bits(fastSin(-x)), bits(-fastSin(x))) << x;
  }
}

TEST(NumericsTest, Exp2AndLog2AreNearInverses) {
  for (double y = -20.0; y <= 20.0; y += 0.0137) {
    // The bound follows from the two above: a relative error of 1e-5 in the power moves the
    // logarithm by 1e-5 / ln 2, about 1.44e-5, and the logarithm adds up to 2e-6, together about
    // 1.64e-5.
    EXPECT_NEAR(fastLog2(fastExp2(y)), y, 2e-5) << y;
  }
}

}  // namespace
}  // namespace plomir
