/*
 * Pins down how normalized parameter values become text and plain units, and how typed text
 * becomes normalized values again. Fixed tables run through the parameter functions and are
 * compared with expected strings or doubles, the latter often bit by bit. Typed text passes
 * through wide() into the host's 16-bit form before it reaches the parser. Parser outputs start at
 * 0.777, which no table expects, so a refused input can be shown to leave them alone.
 */
#include "params/param_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "params/param_table.h"

namespace plomir {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 count as different, and
// a result one rounding step off fails.
uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

// The host's 16-bit text: char16_t on Linux, wchar_t on Windows.
using WideString = std::basic_string<Steinberg::char16>;

// Widens byte by byte, so it suits ASCII only. The step through unsigned char keeps a byte above
// 127 from being sign-extended.
WideString wide(const char* s) {
  WideString out;
  for (; *s != 0; ++s) out.push_back(static_cast<Steinberg::char16>(static_cast<unsigned char>(*s)));
  return out;
}

std::string format(uint32_t id, double x) {
  char text[64];
  formatParamValue(id, x, text);
  return text;
}

struct FormatCase {
  uint32_t id;
  double x;
  const char* text;
};

TEST(ParamTextTest, ValueText) {
  // Output runs from -18 to 6, so 0.749 gives -0.024, and the sign survives rounding as "-0.0".
  // The preset range has seven steps: 0.07 * 7 = 0.49 rounds to index 0, 0.0715 * 7 = 0.5005 to
  // index 1. NaN reads as 0, and 1.5 is held to 1.
  const FormatCase cases[] = {
      {kParamRepairTime, 0.0, "0.08"},
      {kParamRepairTime, 0.5, "0.80"},
      {kParamRepairTime, 1.0, "8.00"},
      {kParamBodyTune, 0.32, "135"},
      {kParamBodyTune, 1.0, "1800"},
      {kParamMotionRate, 0.4, "0.38"},
      {kParamMotionRate, 1.0, "8.00"},
      {kParamKeepLows, 0.42, "101"},
      {kParamOutput, 0.0, "-18.0"},
      {kParamOutput, 0.75, "0.0"},
      {kParamOutput, 1.0, "6.0"},
      {kParamOutput, 0.749, "-0.0"},
      {kParamBend, 0.5, "0"},
      {kParamBend, 0.4999, "-0"},
      {kParamBend, 0.0, "-100"},
      {kParamBend, kNaN, "-100"},
      {kParamBend, 0.4375, "-13"},  // -12.5: halves round away from zero
      {kParamMix, 0.125, "13"},
      {kParamMix, 0.62, "62"},
      {kParamMix, 1.5, "100"},
      {kParamStrain, 0.5, "50"},
      {kParamMaterialPreset, 0.07, "LIQUID METAL"},
      {kParamMaterialPreset, 0.0715, "GLASS TEETH"},
      {kParamMaterialPreset, 0.5, "CRYSTAL BLOOM"},
      {kParamMaterialPreset, 1.0, "SOFT CHROME"},
      {kParamMaterialPreset, kNaN, "LIQUID METAL"},
      {kParamHoldShape, 0.5, "ON"},
      {kParamRepairNow, 0.4999, "OFF"},
      {kParamBypass, kNaN, "OFF"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(format(c.id, c.x), c.text) << "id " << c.id << " x " << c.x;
  }
}

TEST(ParamTextTest, PlainMapping) {
  // The top of this curve lies just under 8 and is held there to the bit, though it prints as
  // 8.00; a more accurate power function would fail here.
  EXPECT_EQ(bits(paramToPlain(kParamMotionRate, 1.0)), bits(7.999999964017902));
  EXPECT_EQ(bits(paramToPlain(kParamRepairTime, 0.5)), bits(0.7999999964017903));
  EXPECT_EQ(bits(paramToPlain(kParamRepairTime, kNaN)), bits(0.08));
  // 0.5 * 7 = 3.5, and the half goes up to index 4.
  EXPECT_EQ(paramToPlain(kParamMaterialPreset, 0.5), 4.0);
  EXPECT_EQ(paramToPlain(kParamOutput, 2.0), 6.0);
  // Plain values below a parameter's range, and NaN, give 0.0; values above it give 1.0.
  EXPECT_EQ(plainToParam(kParamRepairTime, -1.0), 0.0);
  EXPECT_EQ(plainToParam(kParamBodyTune, 0.0), 0.0);
  EXPECT_EQ(plainToParam(kParamBend, kNaN), 0.0);
  EXPECT_EQ(plainToParam(kParamBypass, 0.5), 1.0);
  EXPECT_EQ(plainToParam(kParamMaterialPreset, 9.0), 1.0);
  // Id 22, which the text functions refuse, yields 0.0 in both directions, so callers of this pair
  // get no error to check.
  EXPECT_EQ(normalizedParamToPlain(22, 0.5), 0.0);
  EXPECT_EQ(plainParamToNormalized(22, 50.0), 0.0);
  EXPECT_EQ(normalizedParamToPlain(kParamKeepLows, 0.5), 120.0);
  EXPECT_EQ(plainParamToNormalized(kParamOutput, -6.0), 0.5);
}

TEST(ParamTextTest, ExponentialCurvesRoundTrip) {
  // plainToParam undoes these curves only approximately, hence a bound of 3e-6 and not equality;
  // the exact return trip belongs to plainParamToNormalized.
  for (uint32_t id : {kParamRepairTime, kParamBodyTune, kParamMotionRate}) {
    double worst = 0.0;
    for (int i = 0; i <= 200000; ++i) {
      const double x = i / 200000.0;
      worst = std::fmax(worst, std::fabs(plainToParam(id, paramToPlain(id, x)) - x));
    }
    EXPECT_LT(worst, 3e-6) << id;
  }
}

struct ParseCase {
  const char* text;
  bool ok;
  double value;
};

TEST(ParamTextTest, NumberReader) {
  // Reading stops at the first unit that does not fit, so "1e3" is 1 and "5,5" is 5. At most
  // twelve integer digits are taken: in "1234567890123.5" the next unit is then 3 and not the
  // point, so the fraction is lost as well.
  const ParseCase cases[] = {
      {"5", true, 5.0},
      {" 5", true, 5.0},
      {"\t5", false, 0.0},
      {"+2.25", true, 2.25},
      {"-.5", true, -0.5},
      {".5", true, 0.5},
      {"1.", true, 1.0},
      {"-0", true, -0.0},
      {"+", false, 0.0},
      {"-", false, 0.0},
      {"", false, 0.0},
      {".", false, 0.0},
      {"-.", false, 0.0},
      {"abc", false, 0.0},
      {"1e3", true, 1.0},
      {"5,5", true, 5.0},
      {"-6 dB", true, -6.0},
      {"250Hz", true, 250.0},
      {"0.8 s", true, 0.8},
      {"1234567890123.5", true, 123456789012.0},
      {"123456789012.5", true, 123456789012.5},
      // Fractional weights come from repeated multiplication by 0.1.
      {"0.123456789", true, 0.12345678900000001},
      {".00000000000000000001", true, 1.0000000000000011e-20},
      // Twenty digits in all: the integer "0" counts, so the 20th fractional digit is ignored.
      {"0.0000000000000000001", true, 1.000000000000001e-19},
      {"0.00000000000000000001", true, 0.0},
  };
  for (const ParseCase& c : cases) {
    const WideString s = wide(c.text);
    double out = 0.777;
    EXPECT_EQ(parseParamNumber(s.c_str(), out), c.ok) << c.text;
    EXPECT_EQ(bits(out), bits(c.ok ? c.value : 0.777)) << c.text;
  }
  double out = 0.777;
  EXPECT_FALSE(parseParamNumber(nullptr, out));
  EXPECT_EQ(out, 0.777);
}

struct TypedCase {
  uint32_t id;
  const char* text;
  Steinberg::tresult result;
  double value;
};

TEST(ParamTextTest, TypedText) {
  // Numbers are plain units held to the parameter's range, so 150 on Bend gives 1.0. Names must
  // match exactly, case and trailing space included, and count only for their own kind of
  // parameter: ON is refused by Mix and by the preset. A bare number on the preset is an index, so
  // 3 gives 3 / 7.
  const TypedCase cases[] = {
      {kParamOutput, "-6 dB", Steinberg::kResultOk, 0.5},
      {kParamBend, "150", Steinberg::kResultOk, 1.0},
      {kParamRepairTime, "0", Steinberg::kResultOk, 0.0},
      {kParamKeepLows, "120 Hz", Steinberg::kResultOk, 0.5},
      {kParamMix, "62%", Steinberg::kResultOk, 0.62},
      {kParamDamage, "50", Steinberg::kResultOk, 0.5},
      {kParamMaterialPreset, "STEEL CHAMBER", Steinberg::kResultOk, 6.0 / 7.0},
      {kParamMaterialPreset, "LIQUID METAL", Steinberg::kResultOk, 0.0},
      {kParamMaterialPreset, "steel chamber", Steinberg::kResultFalse, 0.0},
      {kParamMaterialPreset, "STEEL CHAMBER ", Steinberg::kResultFalse, 0.0},
      {kParamMaterialPreset, "STEEL", Steinberg::kResultFalse, 0.0},
      {kParamMaterialPreset, "3", Steinberg::kResultOk, 3.0 / 7.0},
      {kParamMaterialPreset, "ON", Steinberg::kResultFalse, 0.0},
      {kParamBypass, "ON", Steinberg::kResultOk, 1.0},
      {kParamHoldShape, "OFF", Steinberg::kResultOk, 0.0},
      {kParamRepairNow, "ON", Steinberg::kResultOk, 1.0},
      {kParamBypass, "on", Steinberg::kResultFalse, 0.0},
      {kParamBypass, "ONE", Steinberg::kResultFalse, 0.0},
      {kParamBypass, "1", Steinberg::kResultOk, 1.0},
      {kParamBypass, "0.4", Steinberg::kResultOk, 0.0},
      {kParamMix, "ON", Steinberg::kResultFalse, 0.0},
      {kParamOutput, "loud", Steinberg::kResultFalse, 0.0},
      {22, "5", Steinberg::kInvalidArgument, 0.0},
  };
  for (const TypedCase& c : cases) {
    const WideString s = wide(c.text);
    double out = 0.777;
    EXPECT_EQ(getParamValueByString(c.id, s.c_str(), out), c.result) << c.id << " " << c.text;
    EXPECT_EQ(bits(out), bits(c.result == Steinberg::kResultOk ? c.value : 0.777)) << c.id << " " << c.text;
  }
  double out = 0.777;
  // A null text is an invalid argument, whereas text that cannot be read gives kResultFalse.
  EXPECT_EQ(getParamValueByString(kParamMix, nullptr, out), Steinberg::kInvalidArgument);
  EXPECT_EQ(out, 0.777);
}

// A host's text is a String128 that need not be terminated: whatever lies
// after its 128 units (here digits that would change the result) is never read.
TEST(ParamTextTest, TypedTextEndsAfter128Units) {
  struct EdgeCase {
    int spaces;
    const char* inside;  // written from unit `spaces` up to unit 127
    const char* beyond;  // from unit 128 on
    Steinberg::tresult result;
    double value;
  };
  // In each row, reading on would change the outcome: 127 spaces and "4" followed by "2" would
  // give 0.42 instead of 0.04, and the row of 128 spaces would find a 5.
  const EdgeCase cases[] = {
      {128, "", "5", Steinberg::kResultFalse, 0.0},
      {127, "4", "2", Steinberg::kResultOk, 4 * 0.01},
      {126, "1.", "5", Steinberg::kResultOk, 1 * 0.01},
      {127, "-", "7", Steinberg::kResultFalse, 0.0},
      {124, "12.5", "9", Steinberg::kResultOk, 12.5 * 0.01},
  };
  for (const EdgeCase& c : cases) {
    WideString text(c.spaces, u' ');
    text += wide(c.inside);
    // Guards the table: a row whose spaces and inside text do not fill 128 units would put the
    // edge in the wrong place.
    ASSERT_EQ(text.size(), 128u) << c.spaces;
    text += wide(c.beyond);
    double out = 0.777;
    EXPECT_EQ(getParamValueByString(kParamMix, text.c_str(), out), c.result) << c.spaces << c.inside;
    EXPECT_EQ(bits(out), bits(c.result == Steinberg::kResultOk ? c.value : 0.777)) << c.spaces << c.inside;
  }
}

TEST(ParamTextTest, StringByValue) {
  Steinberg::Vst::String128 s;
  // With no zero left in the array, the comparison works only if getParamStringByValue writes its
  // own terminator, because WideString(s) reads up to the first zero.
  for (auto& unit : s) unit = 0xFFFF;
  ASSERT_EQ(getParamStringByValue(kParamRepairTime, 0.5, s), Steinberg::kResultOk);
  EXPECT_EQ(WideString(s), wide("0.80"));

  ASSERT_EQ(getParamStringByValue(kParamMaterialPreset, 3.0 / 7.0, s), Steinberg::kResultOk);
  EXPECT_EQ(WideString(s), wide("SPLINTER VOICE"));

  EXPECT_EQ(getParamStringByValue(22, 0.5, s), Steinberg::kInvalidArgument);
  EXPECT_EQ(getParamStringByValue(0xFFFFFFFFu, 0.5, s), Steinberg::kInvalidArgument);
  EXPECT_EQ(getParamStringByValue(kParamMix, 0.5, nullptr), Steinberg::kInvalidArgument);
}

}  // namespace
}  // namespace plomir
