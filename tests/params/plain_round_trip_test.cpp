// Hosts that work in plain units read normalizedParamToPlain and write back
// plainParamToNormalized; that read-and-write-back must leave every value as
// it was, however often it runs.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "params/param_table.h"
#include "params/param_text.h"

namespace plomir {
namespace {

uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

// Consecutive positive doubles have consecutive bit patterns, so adding one gives the next; from
// 0.0 it gives the smallest subnormal. Meant for finite values from 0.0 up.
double nextUp(double x) {
  return std::bit_cast<double>(bits(x) + 1);
}

// x must be above 0.0, since subtracting one from the all-zero pattern wraps round to a NaN.
double nextDown(double x) {
  return std::bit_cast<double>(bits(x) - 1);
}

double readBack(uint32_t id, double x) {
  return plainParamToNormalized(id, normalizedParamToPlain(id, x));
}

// The zeroed array ends the text, so it must be shorter than 128 chars. Refused text leaves v at
// -1.0, which lies outside 0 to 1 and so cannot pass for a result.
double typed(uint32_t id, const char* text, Steinberg::tresult* result = nullptr) {
  Steinberg::Vst::String128 s{};
  for (int k = 0; text[k] != 0; ++k) s[k] = static_cast<Steinberg::Vst::TChar>(text[k]);
  double v = -1.0;
  const Steinberg::tresult r = getParamValueByString(id, s, v);
  if (result != nullptr) *result = r;
  return v;
}

struct Curve {
  uint32_t id;
  const char* name;
};

// The exponential curves and one of each linear kind.
const Curve kCurves[] = {
    {kParamRepairTime, "Repair Time"}, {kParamBodyTune, "Body Tune"}, {kParamMotionRate, "Motion Rate"},
    {kParamBend, "Bend"},              {kParamForce, "Force"},        {kParamKeepLows, "Keep Lows"},
    {kParamOutput, "Output"},          {kParamMix, "Mix"},            {kParamDamage, "Damage"},
};

// Values a host holds: a dense sweep with both ends, its 32-bit float
// roundings (hosts that keep automation in floats) and every preset and
// default value.
std::vector<double> heldValues(uint32_t id) {
  std::vector<double> values;
  constexpr int kSteps = 20000;
  for (int i = 0; i <= kSteps; ++i) {
    const double x = static_cast<double>(i) / kSteps;
    values.push_back(x);
    // A float holds fewer digits, so 0.1 becomes about 0.10000000149, a double the sweep itself
    // does not contain.
    values.push_back(static_cast<double>(static_cast<float>(x)));
  }
  // Preset values are indexed by id, so ids from kEditableParamCount on must not reach them.
  if (id < kEditableParamCount) {
    for (const MaterialPreset& preset : kMaterialPresets) values.push_back(preset.values[id]);
  }
  return values;
}

// Checks the order that the neighbour comparisons in later tests rest on: a larger normalized
// value does not give a smaller plain one. Equal neighbours are allowed.
TEST(PlainRoundTripTest, PlainValuesNeverDecreaseAlongConsecutiveDoubles) {
  // The fixed seed makes failures repeatable with the same standard library; another library may
  // draw other values from the distribution.
  std::mt19937_64 random(7);
  for (const Curve& c : kCurves) {
    for (int start = 0; start < 300; ++start) {
      double x = start == 0 ? 0.0 : std::uniform_real_distribution<double>(0.0, 1.0)(random);
      double before = normalizedParamToPlain(c.id, x);
      // Walks up to 3000 adjacent doubles from each start, where a rounding slip would show that a
      // coarse sweep steps over.
      for (int k = 0; k < 3000 && x < 1.0; ++k) {
        x = nextUp(x);
        const double plain = normalizedParamToPlain(c.id, x);
        ASSERT_GE(plain, before) << c.name << " at " << x;
        before = plain;
      }
    }
  }
}

TEST(PlainRoundTripTest, HeldValuesComeBackToTheBit) {
  for (const Curve& c : kCurves) {
    for (double x : heldValues(c.id)) {
      ASSERT_EQ(bits(readBack(c.id, x)), bits(x)) << c.name << " x " << x << " came back as " << readBack(c.id, x);
    }
  }
}

// The drift hosts showed: a typed Repair Time of 2.5 s read back as 2.4999814
// s and crept down with every cycle.
TEST(PlainRoundTripTest, AHundredCyclesLeaveTypedAndRandomValuesWhereTheFirstPutThem) {
  std::mt19937_64 random(5);
  for (const Curve& c : kCurves) {
    std::vector<double> starts;
    // Texts outside a parameter's range are clamped, so 440 on Repair Time starts at 1.0 and -6 at
    // 0.0.
    for (const char* text : {"2.5", "0.3", "7", "440", "-6", "12.34", "99"}) starts.push_back(typed(c.id, text));
    for (int i = 0; i < 200; ++i) starts.push_back(std::uniform_real_distribution<double>(0.0, 1.0)(random));
    for (double x : starts) {
      const double plain = normalizedParamToPlain(c.id, x);
      // The reference is the first result and not x, since a random x may share its plain value
      // with neighbours and move once.
      const double first = readBack(c.id, x);
      double y = first;
      for (int cycle = 1; cycle < 100; ++cycle) y = readBack(c.id, y);
      ASSERT_EQ(bits(y), bits(first)) << c.name << " x " << x;
      ASSERT_EQ(bits(normalizedParamToPlain(c.id, y)), bits(plain)) << c.name << " x " << x;
    }
  }
  // A typed 2.5 is held to more: it must keep its own starting value, so even the first cycle may
  // not move it.
  double repair = typed(kParamRepairTime, "2.5");
  const double before = repair;
  for (int cycle = 0; cycle < 100; ++cycle) repair = readBack(kParamRepairTime, repair);
  EXPECT_EQ(bits(repair), bits(before));
}

// Where neighbouring normalized values share one plain value no inverse can
// tell them apart; the plain value still survives, and after the first cycle
// nothing moves.
TEST(PlainRoundTripTest, AnyValueKeepsItsPlainValueAndSettlesAtOnce) {
  std::mt19937_64 random(11);
  for (const Curve& c : kCurves) {
    int exact = 0;
    for (int i = 0; i < 20000; ++i) {
      const double x = std::uniform_real_distribution<double>(0.0, 1.0)(random);
      const double plain = normalizedParamToPlain(c.id, x);
      const double once = readBack(c.id, x);
      ASSERT_EQ(bits(normalizedParamToPlain(c.id, once)), bits(plain)) << c.name << " x " << x;
      ASSERT_EQ(bits(readBack(c.id, once)), bits(once)) << c.name << " x " << x;
      // Because plain values never decrease, looking at the two adjacent doubles is enough to know
      // that no other one shares this plain value.
      const bool alone =
          normalizedParamToPlain(c.id, nextUp(x)) != plain && normalizedParamToPlain(c.id, nextDown(x)) != plain;
      if (alone) {
        ASSERT_EQ(bits(once), bits(x)) << c.name << " x " << x << " is the only one with its plain value";
      }
      exact += bits(once) == bits(x) ? 1 : 0;
    }
    // Settling alone would also pass for an inverse that moved nearly every value once; more than
    // half must come back unmoved.
    EXPECT_GT(exact, 20000 / 2) << c.name;
  }
}

TEST(PlainRoundTripTest, OtherPlainValuesGoToTheNearestOne) {
  std::mt19937_64 random(13);
  for (const Curve& c : kCurves) {
    const double low = normalizedParamToPlain(c.id, 0.0);
    const double high = normalizedParamToPlain(c.id, 1.0);
    for (int i = 0; i < 5000; ++i) {
      const double plain = std::uniform_real_distribution<double>(low, high)(random);
      const double x = plainParamToNormalized(c.id, plain);
      const double miss = std::abs(normalizedParamToPlain(c.id, x) - plain);
      // The ends have only one neighbour within range, and nextDown(0.0) would be NaN. A neighbour
      // with the same plain value misses by the same amount, so ties must pass.
      if (x > 0.0) {
        ASSERT_LE(miss, std::abs(normalizedParamToPlain(c.id, nextDown(x)) - plain)) << c.name << " " << plain;
      }
      if (x < 1.0) {
        ASSERT_LE(miss, std::abs(normalizedParamToPlain(c.id, nextUp(x)) - plain)) << c.name << " " << plain;
      }
    }
    // Beyond the range the nearest plain value is an end; NaN has no nearest one and goes to 0.0.
    EXPECT_EQ(plainParamToNormalized(c.id, low - 1000.0), 0.0) << c.name;
    EXPECT_EQ(plainParamToNormalized(c.id, high + 1000.0), 1.0) << c.name;
    EXPECT_EQ(plainParamToNormalized(c.id, std::numeric_limits<double>::quiet_NaN()), 0.0) << c.name;
    EXPECT_EQ(plainParamToNormalized(c.id, std::numeric_limits<double>::infinity()), 1.0) << c.name;
  }
}

// Repair Time's curve jumps where its exponent crosses a whole number: the
// plain values inside the jump belong to no normalized value and go to the
// nearer side.
TEST(PlainRoundTripTest, PlainValuesInsideAJumpGoToTheNearerSide) {
  // 0.16 is twice the curve's lowest value, 0.08, and lies by a jump. The loop steps down through
  // the doubles that share a plain value, so x ends as the lowest of them and nextDown(x) is on
  // the other side of the jump.
  double x = plainParamToNormalized(kParamRepairTime, 0.16);
  while (normalizedParamToPlain(kParamRepairTime, nextDown(x)) == normalizedParamToPlain(kParamRepairTime, x)) {
    x = nextDown(x);
  }
  const double top = normalizedParamToPlain(kParamRepairTime, x);
  const double below = normalizedParamToPlain(kParamRepairTime, nextDown(x));
  // Adjacent doubles near 0.16 lie about 3e-17 apart, so a gap above 1e-7 shows that x really sits
  // at a jump.
  ASSERT_GT(top - below, 1e-7);
  const double lower = plainParamToNormalized(kParamRepairTime, below);
  const double upper = plainParamToNormalized(kParamRepairTime, top);
  EXPECT_LT(lower, x);
  // upper may be any of the doubles sharing the top value, so it can lie above x.
  EXPECT_GE(upper, x);
  EXPECT_EQ(bits(plainParamToNormalized(kParamRepairTime, below + (top - below) * 0.4)), bits(lower));
  EXPECT_EQ(bits(plainParamToNormalized(kParamRepairTime, below + (top - below) * 0.6)), bits(upper));
}

TEST(PlainRoundTripTest, SteppedParametersComeBackOnTheirSteps) {
  for (uint32_t id : {kParamHoldShape, kParamRepairNow, kParamBypass}) {
    EXPECT_EQ(readBack(id, 0.0), 0.0);
    EXPECT_EQ(readBack(id, 1.0), 1.0);
  }
  for (int k = 0; k < kPresetCount; ++k) {
    // Compared by bits, the result must be the quotient k / 7.0 itself; k times a rounded 1 / 7
    // could differ in the last place.
    EXPECT_EQ(bits(readBack(kParamMaterialPreset, static_cast<double>(k) / 7.0)), bits(static_cast<double>(k) / 7.0));
  }
}

// FNV-1a over the bytes fed in, as a fingerprint of many results at once.
struct Fingerprint {
  uint64_t hash = 0xCBF29CE484222325ull;
  // Each byte is mixed in before the multiplication, so the hash depends on order: reordering the
  // loops or words below would change the results.
  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 0x100000001B3ull;
    }
  }
  // Feeds the bytes in memory order, which ties the hash to the machine's byte order.
  void add(double v) {
    const uint64_t b = bits(v);
    add(&b, sizeof(b));
  }
};

// The fingerprints were taken from the plug-in before the exact inverse came
// in: plain values, value texts and typed-text results are as they were.
TEST(PlainRoundTripTest, PlainValuesTextsAndTypedValuesAreUnchanged) {
  Fingerprint toPlain;
  Fingerprint texts;
  Fingerprint typedValues;
  for (uint32_t id = 0; id < kParamCount; ++id) {
    for (int i = 0; i <= 65536; ++i) {
      const double x = i / 65536.0;
      toPlain.add(normalizedParamToPlain(id, x));
      Steinberg::Vst::String128 s{};
      getParamStringByValue(id, x, s);
      for (int k = 0; k < 128 && s[k] != 0; ++k) texts.add(&s[k], 2);
    }
  }
  const char* const words[] = {"0",    "2.5", "0.8 s", "-6 dB",        "135", "1800",      "7.9",       "-100", "50",
                               "240",  "0.05", "8",    "40",           "3",   "LIQUID METAL", "ON",     "OFF",  "1e3",
                               "0.0000001", "123.456789", "99.99", "0.08", "-18", "6",    "1000000"};
  for (uint32_t id = 0; id < kParamCount; ++id) {
    for (const char* w : words) {
      Steinberg::tresult r = 0;
      typedValues.add(typed(id, w, &r));
      // The result code is hashed too, so one refusal code turning into another shows, although
      // the value stays -1.0.
      typedValues.add(&r, sizeof(r));
    }
  }
  char text[64];
  for (uint32_t id = 0; id < kParamCount; ++id) {
    for (int i = 0; i <= 4000; ++i) {
      // Runs from -120 to 1880 in steps of 0.5, past Bend's -100 and Body Tune's 1800.
      std::snprintf(text, sizeof(text), "%.4f", -120.0 + i * 0.5);
      typedValues.add(typed(id, text));
    }
  }
  for (uint32_t id = 0; id < kParamCount; ++id) {
    for (int i = 0; i <= 4000; ++i) {
      // Runs from 0 to 8 in finer steps of 0.002, for curves such as Repair Time that end near 8.
      std::snprintf(text, sizeof(text), "%.3f", i * 0.002);
      typedValues.add(typed(id, text));
    }
  }
  EXPECT_EQ(toPlain.hash, 0xBC4BC19E93325BB7ull);
  EXPECT_EQ(texts.hash, 0x07FF15801258007Aull);
  EXPECT_EQ(typedValues.hash, 0xD9A9673C840B6F6Full);
  EXPECT_EQ(bits(typed(kParamRepairTime, "2.5")), 0x3FE7EAE77F2E4201ull);
}

}  // namespace
}  // namespace plomir
