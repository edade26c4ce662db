/*
 * Looks up specs and flags by parameter id, rounds values to their steps and copies presets into
 * value arrays. Ids index the tables directly, the 20 editable parameters first and the two meters
 * after them, so the id checks also keep the table accesses in range.
 */
#include "params/param_table.h"

#include "module/numerics.h"

namespace plomir {

double snapParamValue(uint32_t id, double v) {
  v = clamp01(v);
  if (id < kEditableParamCount) {
    const int32_t steps = kParamTable[id].stepCount;
    if (steps > 0) {
      const double n = static_cast<double>(steps);
      // Adding 0.5 before truncating rounds to the nearest step, which works because v is not
      // negative here: with 7 steps, 0.5 gives 4.0 and becomes 4/7.
      v = static_cast<double>(static_cast<int64_t>(v * n + 0.5)) / n;
    }
  }
  return v;
}

void snapParamValues(double* values) {
  for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = snapParamValue(id, values[id]);
}

int32_t presetIndexOf(double v) {
  return static_cast<int32_t>(clamp01(v) * 7.0 + 0.5);
}

void applyMaterialPreset(double* values, int32_t k) {
  if (values == nullptr || k < 0 || k >= kPresetCount) return;
  const MaterialPreset& preset = kMaterialPresets[k];
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    // Material Preset is overwritten too and becomes k/7, matching the preset just applied; Hold
    // Shape, Repair Now and Bypass are 0 in all eight presets.
    if (id == kParamMix || id == kParamOutput) continue;
    values[id] = preset.values[id];
  }
}

int32_t getParameterCount() {
  return static_cast<int32_t>(kParamCount);
}

const ParamSpec* paramSpecOf(uint32_t id) {
  if (id < kEditableParamCount) return &kParamTable[id];
  if (id < kParamCount) return &kMeterTable[id - kEditableParamCount];
  return nullptr;
}

uint32_t paramFlagsOf(uint32_t id) {
  if (id >= kParamCount) return 0;
  if (id >= kEditableParamCount) return kParamFlagReadOnly;
  if (id == kParamBypass) return kParamFlagAutomate | kParamFlagBypass;
  // Automatable as well as a list: hosts that list only automatable or
  // read-only parameters would otherwise drop every material pick.
  if (id == kParamMaterialPreset) return kParamFlagAutomate | kParamFlagList;
  return kParamFlagAutomate;
}

}  // namespace plomir
