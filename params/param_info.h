#pragma once

#include <cstdint>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace plomir {

// The VST 3 description of parameter index, from the table in param_table.h.
Steinberg::tresult getParameterInfo(int32_t index, Steinberg::Vst::ParameterInfo& info);

}  // namespace plomir
