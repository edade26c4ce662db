/*
 * Keeps normalized parameter values on their allowed grid and describes the parameters to the
 * host. Ids 0 to 19 index kParamTable and the value arrays; the last two, Damage and Strain, are
 * read-only and have no table row, so the code handles them apart.
 */
#include "params/param_table.h"

#include <cstring>

#include "module/memory.h"
#include "module/numerics.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace plomir {

double snapParamValue(uint32_t id, double v) {
  v = clamp01(v);
  if (id < kEditableParamCount) {
    const int32_t steps = kParamTable[id].stepCount;
    if (steps > 0) {
      const double n = static_cast<double>(steps);
      // Rounds to the nearest step. With 7 steps, 0.3 gives 2.1 + 0.5 = 2.6, truncated to 2, and
      // the result is 2/7.
      v = static_cast<double>(static_cast<int64_t>(v * n + 0.5)) / n;
    }
  }
  return v;
}

void snapParamValues(double* values) {
  for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = snapParamValue(id, values[id]);
}

int32_t presetIndexOf(double v) {
  // Seven is the last preset index: 1.0 gives 7.5, truncated to 7, so the result stays inside
  // kMaterialPresets.
  return static_cast<int32_t>(clamp01(v) * 7.0 + 0.5);
}

void applyMaterialPreset(double* values, int32_t k) {
  if (values == nullptr || k < 0 || k >= kPresetCount) return;
  const MaterialPreset& preset = kMaterialPresets[k];
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    // The other slots are all overwritten: Bypass becomes 0, and the Material Preset slot becomes
    // k/7, which presetIndexOf maps back to k.
    if (id == kParamMix || id == kParamOutput) continue;
    values[id] = preset.values[id];
  }
}

int32_t getParameterCount() {
  return static_cast<int32_t>(kParamCount);
}

Steinberg::tresult getParameterInfo(int32_t index, Steinberg::Vst::ParameterInfo& info) {
  using Steinberg::Vst::ParameterInfo;
  const uint32_t id = static_cast<uint32_t>(index);
  // A negative index turns into a large unsigned value, so this one test rejects it too.
  if (id >= kParamCount) return Steinberg::kInvalidArgument;
  // Clearing first gives Damage and Strain their step count and default value of 0, which their
  // branch does not set.
  std::memset(&info, 0, sizeof(info));
  info.id = id;
  info.unitId = Steinberg::Vst::kRootUnitId;
  if (id < kEditableParamCount) {
    const ParamSpec& spec = kParamTable[id];
    widenBounded(info.title, spec.title, 127);
    widenBounded(info.shortTitle, spec.shortTitle, 127);
    widenBounded(info.units, spec.units, 127);
    info.stepCount = spec.stepCount;
    info.defaultNormalizedValue = kMaterialPresets[0].values[id];
    if (id == kParamBypass) {
      info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    } else if (id == kParamMaterialPreset) {
      // Automatable as well as a list: hosts that list only automatable or
      // read-only parameters would otherwise drop every material pick.
      info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList;
    } else {
      info.flags = ParameterInfo::kCanAutomate;
    }
  } else {
    const char* title = id == kParamDamage ? "Damage" : "Strain";
    widenBounded(info.title, title, 127);
    widenBounded(info.shortTitle, title, 127);
    widenBounded(info.units, "%", 127);
    info.flags = ParameterInfo::kIsReadOnly;
  }
  return Steinberg::kResultOk;
}

}  // namespace plomir
