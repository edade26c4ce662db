#pragma once

#include <cstdint>

#include "params/param_table.h"

namespace plomir::test {

// A full value array holding one material's values, for frames to draw.
struct PresetValues {
  explicit PresetValues(int32_t preset) {
    for (uint32_t i = 0; i < kEditableParamCount; ++i) v[i] = kMaterialPresets[preset].values[i];
  }
  double v[kParamCount] = {};
};

}  // namespace plomir::test
