#pragma once

#include <cstdint>

#include "params/value_text.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace plomir {

// Reads a decimal number from the start of a UTF-16 string that ends at a zero
// unit or after 128 units, whichever comes first; out is written only on
// success.
bool parseParamNumber(const Steinberg::char16* s, double& out);

// A value's text as a VST 3 String128, and a host's typed text to a value.
Steinberg::tresult getParamStringByValue(uint32_t id, double v, Steinberg::Vst::String128 s);
Steinberg::tresult getParamValueByString(uint32_t id, const Steinberg::Vst::TChar* s, double& out);

}  // namespace plomir
