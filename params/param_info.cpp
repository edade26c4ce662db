/*
 * Builds a VST 3 ParameterInfo from the parameter tables: the index serves as the id, paramSpecOf
 * gives the texts and step count, and paramFlagsOf gives the flag bits to translate.
 */
#include "params/param_info.h"

#include <cstring>

#include "module/memory.h"
#include "module/wide_text.h"
#include "params/param_table.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace plomir {

Steinberg::tresult getParameterInfo(int32_t index, Steinberg::Vst::ParameterInfo& info) {
  using Steinberg::Vst::ParameterInfo;
  // A negative index wraps to a huge id (-1 to 4294967295), which paramSpecOf answers with null.
  const uint32_t id = static_cast<uint32_t>(index);
  const ParamSpec* spec = paramSpecOf(id);
  if (!spec) return Steinberg::kInvalidArgument;
  std::memset(&info, 0, sizeof(info));
  info.id = id;
  info.unitId = Steinberg::Vst::kRootUnitId;
  widenBounded(info.title, spec->title, 127);
  widenBounded(info.shortTitle, spec->shortTitle, 127);
  widenBounded(info.units, spec->units, 127);
  info.stepCount = spec->stepCount;
  // The preset holds 20 values, so the two meters keep the zero left by memset.
  if (id < kEditableParamCount) info.defaultNormalizedValue = kMaterialPresets[0].values[id];
  const uint32_t flags = paramFlagsOf(id);
  if (flags & kParamFlagAutomate) info.flags |= ParameterInfo::kCanAutomate;
  if (flags & kParamFlagBypass) info.flags |= ParameterInfo::kIsBypass;
  if (flags & kParamFlagList) info.flags |= ParameterInfo::kIsList;
  if (flags & kParamFlagReadOnly) info.flags |= ParameterInfo::kIsReadOnly;
  return Steinberg::kResultOk;
}

}  // namespace plomir
