/*
 * Brings one host-set value into stored form and tells the caller whether storing it also loaded a
 * material.
 */
#include "controller/host_value.h"

#include "module/numerics.h"
#include "params/param_table.h"

namespace plomir {

HostValueResult takeHostValue(double* values, uint32_t id, double value) {
  if (id >= kParamCount) return HostValueResult::kRefused;
  // NaN fails both comparisons, so it is refused here along with the infinities.
  if (!(value < 1e300 && value > -1e300)) return HostValueResult::kRefused;
  double v = clamp01(value);
  if (id < kEditableParamCount) v = snapParamValue(id, v);
  const bool picked = id == kParamMaterialPreset && v != values[kParamMaterialPreset];
  if (picked) applyMaterialPreset(values, presetIndexOf(v));
  values[id] = v;
  return picked ? HostValueResult::kPicked : HostValueResult::kTaken;
}

}  // namespace plomir
