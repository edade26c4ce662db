#pragma once

#include <cstdint>

namespace plomir {

// Normalized value to the parameter's own unit and back.
double paramToPlain(uint32_t id, double x);
double plainToParam(uint32_t id, double plain);

// Writes the value text (no unit) into a 64-byte buffer, zero-terminated.
void formatParamValue(uint32_t id, double x, char* text);
// Writes n in decimal without leading zeros ("0" for zero, at most 20
// digits, no terminator); returns the position after the last digit.
char* writeDecimalDigits(uint64_t n, char* out);

// A typed text read as a value of parameter id: a material's name for Material
// Preset, OFF or ON for the switches, else a number in the parameter's unit.
// The text ends at a zero unit or after 128 units. Unit is char (ASCII or
// UTF-8), char16_t or wchar_t.
enum class TextRead {
  kRead,     // out holds the normalized value
  kNoValue,  // no number at the start of the text
  kInvalid,  // null text or no such parameter
};
template <typename Unit>
TextRead readParamText(uint32_t id, const Unit* text, double& out);
// The number at the start of such a text, spaces before it and a sign allowed;
// out is written only on success.
template <typename Unit>
bool readParamNumber(const Unit* text, double& out);

extern template TextRead readParamText<char>(uint32_t, const char*, double&);
extern template TextRead readParamText<char16_t>(uint32_t, const char16_t*, double&);
extern template TextRead readParamText<wchar_t>(uint32_t, const wchar_t*, double&);
extern template bool readParamNumber<char>(const char*, double&);
extern template bool readParamNumber<char16_t>(const char16_t*, double&);
extern template bool readParamNumber<wchar_t>(const wchar_t*, double&);

// paramToPlain and its exact inverse for the ids 0 to 21, 0.0 for any other.
double normalizedParamToPlain(uint32_t id, double v);
double plainParamToNormalized(uint32_t id, double plain);

}  // namespace plomir
