/*
 * Pins the parameter table to literal values, so a change to an id, default, flag or preset shows
 * up as a failure here. The first tests read the table through getParameterInfo, the later ones
 * take the preset rows and the functions that snap a value, turn it into a preset index and apply
 * a preset. Ids double as indexes into the preset rows, which is why the loops run over plain
 * numbers.
 */
#include "params/param_info.h"
#include "params/param_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace plomir {
namespace {

using Steinberg::Vst::ParameterInfo;

// Keeps the low byte of each 16-bit unit, which is enough for ASCII texts only. The text must end
// in a zero unit.
std::string narrow(const Steinberg::Vst::TChar* s) {
  std::string out;
  for (; *s != 0; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 differ, and so does a
// result that is off in its last place.
uint64_t bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

TEST(ParamTableTest, ParameterCount) {
  EXPECT_EQ(getParameterCount(), 22);
}

struct InfoCase {
  int32_t index;
  const char* title;
  const char* shortTitle;
  const char* units;
  int32_t stepCount;
  double defaultValue;
  int32_t flags;
};

// The flags are the SDK's bits added up: 1 can automate, 2 read only, 8 list, 0x10000 bypass.
// Material Preset is thus 1 + 8 = 9, and a stepCount of 7 means eight choices.
const InfoCase kInfoCases[] = {
    {0, "Bend", "Bend", "%", 0, 0.58, 1},
    {5, "Repair Time", "Repair", "s", 0, 0.55, 1},
    {14, "Output", "Out", "dB", 0, 0.75, 1},
    {15, "Hold Shape", "Hold", "", 1, 0.0, 1},
    {16, "Repair Now", "Reset", "", 1, 0.0, 1},
    {17, "Bypass", "Bypass", "", 1, 0.0, 0x10001},
    {18, "Material Preset", "Material", "", 7, 0.0, 9},
    {19, "Audio Reactivity", "React", "%", 0, 0.44, 1},
    {20, "Damage", "Damage", "%", 0, 0.0, 2},
    {21, "Strain", "Strain", "%", 0, 0.0, 2},
};

TEST(ParamTableTest, ParameterInfoDescribesEachParameter) {
  for (const InfoCase& c : kInfoCases) {
    ParameterInfo info;
    // A non-zero fill makes a field that the call leaves unwritten fail the comparisons below.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(getParameterInfo(c.index, info), Steinberg::kResultOk) << c.index;
    EXPECT_EQ(info.id, static_cast<uint32_t>(c.index));
    EXPECT_EQ(narrow(info.title), c.title) << c.index;
    EXPECT_EQ(narrow(info.shortTitle), c.shortTitle) << c.index;
    EXPECT_EQ(narrow(info.units), c.units) << c.index;
    EXPECT_EQ(info.stepCount, c.stepCount) << c.index;
    EXPECT_EQ(bits(info.defaultNormalizedValue), bits(c.defaultValue)) << c.index;
    EXPECT_EQ(info.unitId, 0) << c.index;
    EXPECT_EQ(info.flags, c.flags) << c.index;
    // The structure is cleared as a whole, so no stale bytes follow the texts.
    for (int i = static_cast<int>(std::strlen(c.title)); i < 128; ++i) {
      ASSERT_EQ(info.title[i], 0) << c.index << " title unit " << i;
    }
    for (int i = static_cast<int>(std::strlen(c.units)); i < 128; ++i) {
      ASSERT_EQ(info.units[i], 0) << c.index << " units unit " << i;
    }
  }
}

TEST(ParamTableTest, ReportedDefaultsAreThoseOfTheFirstPreset) {
  const double kDefaults[20] = {0.58, 0.42, 0.72, 0.54, 0.47, 0.55, 0.29, 0.65, 0.22, 0.37,
                                0.28, 0.68, 0.45, 0.62, 0.75, 0,    0,    0,    0,    0.44};
  for (int32_t id = 0; id < 20; ++id) {
    ParameterInfo info{};
    ASSERT_EQ(getParameterInfo(id, info), Steinberg::kResultOk);
    EXPECT_EQ(bits(info.defaultNormalizedValue), bits(kDefaults[id])) << id;
  }
}

TEST(ParamTableTest, ParameterInfoRejectsIndexesOutsideTheTable) {
  // 22 is the first index past the end, and the negative ones catch a check of the upper bound
  // alone.
  for (int32_t index : {22, 23, -1, std::numeric_limits<int32_t>::min()}) {
    ParameterInfo info{};
    EXPECT_EQ(getParameterInfo(index, info), Steinberg::kInvalidArgument) << index;
  }
}

TEST(ParamTableTest, EachPresetSelectsItself) {
  for (int32_t k = 0; k < kPresetCount; ++k) {
    const MaterialPreset& preset = kMaterialPresets[k];
    // Eight presets share the range 0 to 1 in sevenths, so preset 3 stores 3/7 and the last one
    // exactly 1.0.
    EXPECT_EQ(bits(preset.values[kParamMaterialPreset]), bits(k / 7.0)) << k;
    EXPECT_EQ(presetIndexOf(preset.values[kParamMaterialPreset]), k);
    for (int id = 0; id < 20; ++id) {
      EXPECT_GE(preset.values[id], 0.0);
      EXPECT_LE(preset.values[id], 1.0);
    }
    // Applying a preset copies these zeros too, so it also switches Bypass and Hold Shape off.
    for (int id : {kParamHoldShape, kParamRepairNow, kParamBypass}) EXPECT_EQ(preset.values[id], 0.0);
  }
  EXPECT_STREQ(kMaterialPresets[3].name, "SPLINTER VOICE");
  EXPECT_EQ(kMaterialPresets[3].values[kParamHardness], 0.65);
  EXPECT_EQ(kMaterialPresets[6].values[kParamMotionDepth], 0.03);
}

struct SnapCase {
  uint32_t id;
  double in;
  double out;
};

TEST(ParamTableTest, SnapClampsAndRoundsSteppedParameters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A stepped value is scaled, rounded half up and scaled back: for id 18, 0.5 * 7 = 3.5 gives
  // 4/7, while 0.07 * 7 = 0.49 gives 0. Continuous values are only clamped, and NaN becomes 0.
  const SnapCase cases[] = {
      {18, 0.5, 4.0 / 7.0}, {18, 0.07, 0.0},  {18, 1.0 / 14.0, 1.0 / 7.0}, {18, 2.0, 1.0},
      {15, 0.5, 1.0},       {15, 0.4999, 0.0}, {17, 0.75, 1.0},             {0, 1.5, 1.0},
      {3, -2.0, 0.0},       {20, 0.3, 0.3},    {21, 0.123, 0.123},          {6, 0.4321, 0.4321},
      {16, nan, 0.0},       {2, nan, 0.0},
  };
  for (const SnapCase& c : cases) {
    EXPECT_EQ(bits(snapParamValue(c.id, c.in)), bits(c.out)) << c.id << " " << c.in;
  }
}

TEST(ParamTableTest, PresetIndexRoundsHalfUp) {
  EXPECT_EQ(presetIndexOf(1.0 / 14.0), 1);
  EXPECT_EQ(presetIndexOf(0.0714), 0);
  EXPECT_EQ(presetIndexOf(1.0), 7);
  EXPECT_EQ(presetIndexOf(5.0), 7);
  EXPECT_EQ(presetIndexOf(-1.0), 0);
  EXPECT_EQ(presetIndexOf(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ParamTableTest, ApplyingAPresetKeepsMixAndOutput) {
  double values[20];
  // A value that is not expected from the preset marks the entries left alone.
  for (double& v : values) v = 0.123;
  applyMaterialPreset(values, 7);
  for (int id = 0; id < 20; ++id) {
    const double expected = (id == kParamMix || id == kParamOutput) ? 0.123 : kMaterialPresets[7].values[id];
    EXPECT_EQ(bits(values[id]), bits(expected)) << id;
  }
  EXPECT_EQ(values[kParamMaterialPreset], 1.0);
}

}  // namespace
}  // namespace plomir
