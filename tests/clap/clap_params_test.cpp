/*
 * Holds the CLAP parameter interface against the plug-in's VST3 side, which serves as the
 * reference for parameter infos, display texts and typed texts. The two sides scale stepped
 * parameters differently: CLAP counts whole steps from 0 to stepCount, VST3 uses 0 to 1, so the
 * tests convert before they compare. Continuous parameters are 0 to 1 on both. The remaining tests
 * send value events by flush or in a block and check what getValue then returns, for parameters
 * the host sets as well as for the read-only meters.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "params/param_table.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/clap/clap_host.h"
#include "tests/clap/vst3_side.h"

namespace plomir::test {
namespace {

using Steinberg::Vst::ParameterInfo;

// Adds the VST3 side next to the CLAP instance. No values pass between the two, so a test must
// hand the same input to both. The check in SetUp stops a test before it uses a controller that
// did not come up.
class ClapParams : public ClapInstance {
 protected:
  void SetUp() override {
    ClapInstance::SetUp();
    ASSERT_TRUE(vst.ready());
  }
  Vst3Side vst;
};

// The table is consulted only for ids below 20. The two ids above that count as continuous.
int32_t stepsOf(uint32_t id) { return id < 20 ? kParamTable[id].stepCount : 0; }

// Keeps the low byte of each UTF-16 unit up to the terminating zero, which is exact for ASCII
// titles only.
std::string narrow(const Steinberg::Vst::String128 s) {
  std::string out;
  for (int k = 0; s[k]; ++k) out.push_back(static_cast<char>(s[k]));
  return out;
}

TEST_F(ClapParams, InfoMatchesTheVst3ParameterForParameter) {
  ASSERT_EQ(params->count(plugin), 22u);
  ASSERT_EQ(vst.controller->getParameterCount(), 22);
  // Both sides are asked by index, so this also fixes the order of the parameters, not just their
  // contents.
  for (uint32_t index = 0; index < 22; ++index) {
    clap::ParamInfo info{};
    ASSERT_TRUE(params->getInfo(plugin, index, &info));
    ParameterInfo v{};
    ASSERT_EQ(vst.controller->getParameterInfo(static_cast<int32_t>(index), v), Steinberg::kResultOk);
    SCOPED_TRACE(info.name);
    EXPECT_EQ(info.id, v.id);
    EXPECT_EQ(std::string(info.name), narrow(v.title));
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.minValue, 0.0);
    EXPECT_EQ(info.maxValue, v.stepCount > 0 ? double(v.stepCount) : 1.0);
    // Brings the CLAP default back to the VST3 scale: on a parameter with 7 steps a default of 7
    // would become 1.0.
    const double defaultNormalized = v.stepCount > 0 ? info.defaultValue / v.stepCount : info.defaultValue;
    EXPECT_EQ(defaultNormalized, v.defaultNormalizedValue);
    // Builds the CLAP flags from the VST3 flags. Stepped and modulatable have no VST3 flag here
    // and follow from stepCount.
    uint32_t expected = 0;
    if (v.flags & ParameterInfo::kCanAutomate) expected |= clap::kParamIsAutomatable;
    if (v.flags & ParameterInfo::kIsReadOnly) expected |= clap::kParamIsReadonly;
    if (v.flags & ParameterInfo::kIsBypass) expected |= clap::kParamIsBypass;
    if (v.flags & ParameterInfo::kIsList) expected |= clap::kParamIsEnum;
    if (v.stepCount > 0) expected |= clap::kParamIsStepped;
    // Host modulation reaches every continuous parameter a host may set.
    if (v.stepCount == 0 && !(v.flags & ParameterInfo::kIsReadOnly)) expected |= clap::kParamIsModulatable;
    EXPECT_EQ(info.flags, expected);
  }
  // Index 22 is one past the last, and a missing info struct is refused even for a valid index.
  clap::ParamInfo info{};
  EXPECT_FALSE(params->getInfo(plugin, 22, &info));
  EXPECT_FALSE(params->getInfo(plugin, 0, nullptr));
  // The flags themselves, as a host reads them.
  ASSERT_TRUE(params->getInfo(plugin, kParamBypass, &info));
  // Written out in full because the loop above only shows that the two sides agree; a mistake
  // shared by both would pass it.
  EXPECT_EQ(info.flags, clap::kParamIsAutomatable | clap::kParamIsStepped | clap::kParamIsBypass);
  ASSERT_TRUE(params->getInfo(plugin, kParamMaterialPreset, &info));
  EXPECT_EQ(info.flags, clap::kParamIsAutomatable | clap::kParamIsStepped | clap::kParamIsEnum);
  EXPECT_EQ(info.maxValue, 7.0);
  ASSERT_TRUE(params->getInfo(plugin, kParamStrain, &info));
  EXPECT_EQ(info.flags, clap::kParamIsReadonly);
}

TEST_F(ClapParams, TextsAreTheVst3Texts) {
  const double grid[] = {0.0, 1e-9, 0.001, 0.1, 0.25, 0.3333333333333333, 0.5, 0.62, 0.75, 0.999, 1.0};
  for (uint32_t id = 0; id < 22; ++id) {
    const int32_t steps = stepsOf(id);
    if (steps > 0) {
      // Both ends count, so 7 steps give eight texts. Step 3 is compared with the VST3 text at
      // 3/7.
      for (int32_t k = 0; k <= steps; ++k)
        EXPECT_EQ(text(id, k), vst.text(id, double(k) / steps)) << "id " << id << " step " << k;
      // Between steps a CLAP host's value is cut toward zero, below 0 or above
      // the last step it is the nearest end.
      EXPECT_EQ(text(id, steps - 0.5), vst.text(id, double(steps - 1) / steps)) << id;
      EXPECT_EQ(text(id, -3.0), vst.text(id, 0.0)) << id;
      EXPECT_EQ(text(id, steps + 4.0), vst.text(id, 1.0)) << id;
      // Such values do not fit any integer type, and converting them directly is undefined in C++,
      // so the limit has to be applied before the cut to a whole step.
      EXPECT_EQ(text(id, -3.75e255), vst.text(id, 0.0)) << id;
      EXPECT_EQ(text(id, 1e299), vst.text(id, 1.0)) << id;
    } else {
      for (double v : grid) EXPECT_EQ(text(id, v), vst.text(id, v)) << "id " << id << " value " << v;
    }
  }
  // Fixed strings, so that a wrong text on both sides at once is noticed.
  EXPECT_EQ(text(kParamMaterialPreset, 3.0), "SPLINTER VOICE");
  EXPECT_EQ(text(kParamBypass, 1.0), "ON");
  EXPECT_EQ(text(kParamOutput, 0.75), "0.0");
}

TEST_F(ClapParams, TextStaysInTheHostsBuffer) {
  char buffer[8];
  // The fill makes a write beyond the stated size visible.
  std::memset(buffer, 'x', sizeof(buffer));
  // A size of 4 leaves room for three characters and the terminating zero, hence "LIQ", and
  // buffer[4] must stay untouched.
  ASSERT_TRUE(params->valueToText(plugin, kParamMaterialPreset, 0.0, buffer, 4));
  EXPECT_STREQ(buffer, "LIQ");
  EXPECT_EQ(buffer[4], 'x');
  // With size 0 there is no room even for the terminator, so the call fails and the earlier 'L'
  // stays.
  EXPECT_FALSE(params->valueToText(plugin, kParamBend, 0.5, buffer, 0));
  EXPECT_EQ(buffer[0], 'L');
  EXPECT_FALSE(params->valueToText(plugin, 22, 0.5, buffer, sizeof(buffer)));
  EXPECT_FALSE(params->valueToText(plugin, kParamBend, 0.5, nullptr, 8));
}

TEST_F(ClapParams, TypedTextFollowsTheVst3Rules) {
  // Every text is tried on every id. The list mixes signs, leading blanks, trailing characters,
  // bare points and exponents with step names in exact and inexact spelling and with numbers
  // outside the usual ranges.
  const char* texts[] = {"50",   " 12.5", "-3",     "+7.25xyz", "abc", "",      ".5",  "5.", "1e3",
                         "OFF",  "ON",    "on",     "GLASS TEETH", "GLASS TEETH ", "3", "9", "0.0004",
                         "1234567890123456", "-100", "240", "0.08", "20000"};
  for (uint32_t id = 0; id < 22; ++id) {
    for (const char* t : texts) {
      // No valid result is negative, so -1.0 shows afterwards whether a value was written.
      double vstValue = -1.0;
      const bool vstOk = vst.parse(id, t, vstValue) == Steinberg::kResultOk;
      double clapValue = -1.0;
      const bool clapOk = params->textToValue(plugin, id, t, &clapValue);
      ASSERT_EQ(clapOk, vstOk) << "id " << id << " '" << t << "'";
      if (!clapOk) {
        EXPECT_EQ(clapValue, -1.0) << "nothing written on failure";
        continue;
      }
      const int32_t steps = stepsOf(id);
      // The VST3 result is normalized, so it is snapped and scaled up to steps. The product can
      // miss a whole number by a rounding error; adding 0.5 and flooring removes it, so 5/7 times
      // 7 gives exactly 5.
      const double expected = steps > 0 ? std::floor(snapParamValue(id, vstValue) * steps + 0.5) : vstValue;
      // Comparing bits is stricter than comparing values: 0.0 and -0.0 would count as different.
      EXPECT_EQ(std::bit_cast<uint64_t>(clapValue), std::bit_cast<uint64_t>(expected))
          << "id " << id << " '" << t << "'";
    }
  }
  double v = 0.0;
  EXPECT_TRUE(params->textToValue(plugin, kParamMaterialPreset, "BROKEN CIRCUIT", &v));
  EXPECT_EQ(v, 5.0);
  EXPECT_FALSE(params->textToValue(plugin, kParamBend, nullptr, &v));
  EXPECT_FALSE(params->textToValue(plugin, kParamBend, "1", nullptr));
  EXPECT_FALSE(params->textToValue(plugin, 22, "1", &v));
}

TEST_F(ClapParams, FlushWithoutProcessingSetsTheValuesAHostReads) {
  EXPECT_EQ(value(kParamBend), kMaterialPresets[0].values[kParamBend]);
  EXPECT_EQ(value(kParamMaterialPreset), 0.0);
  // Usable and unusable events share one list, so an event that is skipped must not stop the ones
  // behind it. HoldShape, for example, comes after the NaN.
  InputList in;
  OutputList out;
  in.events.push_back(valueEvent(0, kParamBend, 0.25));
  in.events.push_back(valueEvent(0, kParamMix, 2.0));         // clamped
  in.events.push_back(valueEvent(0, kParamForce, std::numeric_limits<double>::quiet_NaN()));  // skipped
  in.events.push_back(valueEvent(0, kParamBypass, 0.9));      // whole numbers only: 0
  in.events.push_back(valueEvent(0, kParamHoldShape, 1.0));
  in.events.push_back(valueEvent(0, kParamDamage, 0.5));      // read-only
  in.events.push_back(valueEvent(0, 400, 0.5));               // no such parameter
  in.events.push_back(gestureEvent(0, kParamBend, true));
  params->flush(plugin, &in.list, &out.list);
  EXPECT_EQ(value(kParamBend), 0.25);
  EXPECT_EQ(value(kParamMix), 1.0);
  EXPECT_EQ(value(kParamForce), kMaterialPresets[0].values[kParamForce]);
  EXPECT_EQ(value(kParamBypass), 0.0);
  EXPECT_EQ(value(kParamHoldShape), 1.0);
  EXPECT_EQ(value(kParamDamage), 0.0);
  double v = 0.0;
  EXPECT_FALSE(params->getValue(plugin, 22, &v));
  EXPECT_FALSE(params->getValue(plugin, 0, nullptr));
  // A material pick brings its values, keeping Mix and Output.
  in.events.clear();
  // Bend was set to 0.25 above and must now take the preset's value, while Mix still holds the 1.0
  // that 2.0 was clamped to.
  in.events.push_back(valueEvent(0, kParamMaterialPreset, 6.0));
  params->flush(plugin, &in.list, &out.list);
  EXPECT_EQ(value(kParamMaterialPreset), 6.0);
  EXPECT_EQ(value(kParamBend), kMaterialPresets[6].values[kParamBend]);
  EXPECT_EQ(value(kParamMix), 1.0);
  // The same flush into an active plug-in that is not processing.
  activate();
  // Leaves the instance active but not processing, the state in which a flush has to deliver the
  // events instead of a block.
  plugin->stopProcessing(plugin);
  in.events.clear();
  // A flush has no frames, so the time of 3 does not delay or suppress the value.
  in.events.push_back(valueEvent(3, kParamOutput, 0.5));
  params->flush(plugin, &in.list, &out.list);
  EXPECT_EQ(value(kParamOutput), 0.5);
  // Missing lists mean there is nothing to read or report, and the values stay.
  params->flush(plugin, nullptr, nullptr);
  EXPECT_EQ(value(kParamOutput), 0.5);
}

TEST_F(ClapParams, MetersReadAfterABlock) {
  activate();
  ClapBlock<float> block(256);
  // A square wave with a period of 16 samples, at 0.9 and with full Force, gives the material
  // enough drive to move the strain meter.
  for (uint32_t i = 0; i < 256; ++i) block.in[0][i] = block.in[1][i] = (i % 16) < 8 ? 0.9f : -0.9f;
  block.events.events.push_back(valueEvent(0, kParamForce, 1.0));
  ASSERT_EQ(plugin->process(plugin, &block.process), clap::kProcessContinue);
  // Only the two meters are reported, Damage first and Strain second. The Force value the host
  // sent is not echoed.
  ASSERT_EQ(block.outEvents.events.size(), 2u);
  EXPECT_EQ(value(kParamDamage), block.outEvents.value(0).value);
  EXPECT_EQ(value(kParamStrain), block.outEvents.value(1).value);
  EXPECT_NE(value(kParamStrain), 0.5) << "the material bent";
}

}  // namespace
}  // namespace plomir::test
