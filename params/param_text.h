#pragma once

#include <cstdint>

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace plomir {

// Normalized value to the parameter's own unit and back.
double paramToPlain(uint32_t id, double x);
double plainToParam(uint32_t id, double plain);

// Writes the value text (no unit) into a 64-byte buffer, zero-terminated.
void formatParamValue(uint32_t id, double x, char* text);
// Writes n in decimal without leading zeros ("0" for zero, at most 20
// digits, no terminator); returns the position after the last digit.
char* writeDecimalDigits(uint64_t n, char* out);
// Reads a decimal number from the start of a UTF-16 string that ends at a zero
// unit or after 128 units, whichever comes first; out is written only on
// success.
bool parseParamNumber(const Steinberg::char16* s, double& out);

Steinberg::tresult getParamStringByValue(uint32_t id, double v, Steinberg::Vst::String128 s);
Steinberg::tresult getParamValueByString(uint32_t id, const Steinberg::Vst::TChar* s, double& out);
double normalizedParamToPlain(uint32_t id, double v);
double plainParamToNormalized(uint32_t id, double plain);

}  // namespace plomir
