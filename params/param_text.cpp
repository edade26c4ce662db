/*
 * Converts between parameter values and VST 3 strings by wrapping the functions of value_text.h
 * and turning their outcomes into VST 3 result codes.
 */
#include "params/param_text.h"

#include "module/memory.h"
#include "module/wide_text.h"
#include "params/param_table.h"

namespace plomir {

bool parseParamNumber(const Steinberg::char16* s, double& out) {
  return readParamNumber(s, out);
}

Steinberg::tresult getParamStringByValue(uint32_t id, double v, Steinberg::Vst::String128 s) {
  if (id >= kParamCount || s == nullptr) return Steinberg::kInvalidArgument;
  char text[64];
  formatParamValue(id, v, text);
  widenBounded(s, text, 127);
  return Steinberg::kResultOk;
}

Steinberg::tresult getParamValueByString(uint32_t id, const Steinberg::Vst::TChar* s, double& out) {
  switch (readParamText(id, s, out)) {
    case TextRead::kRead:
      return Steinberg::kResultOk;
    case TextRead::kNoValue:
      // Text without a number leaves out as it was; this code tells that case apart from a bad id
      // or a null string.
      return Steinberg::kResultFalse;
    default:
      return Steinberg::kInvalidArgument;
  }
}

}  // namespace plomir
