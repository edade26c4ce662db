/*
 * Converts between normalized values in [0, 1], plain values in the parameter's unit, and text.
 * Formatting goes through paramToPlain, and reading typed numbers goes through plainToParam. The
 * search in plain_inverse.cpp calls back into paramToPlain, formatParamValue and readParamText, so
 * a change to a curve or a text format here also changes which normalized value a host's plain
 * value maps to.
 */
#include "params/value_text.h"

#include "module/memory.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "params/plain_inverse.h"

namespace plomir {

namespace {

// log2 of 100, 45 and 160 as the curves use them; the last is one unit in the
// last place below the correctly rounded value, and the texts depend on it.
constexpr double kRepairTimeExponent = 6.643856189774724;
constexpr double kBodyTuneExponent = 5.491853096329675;
constexpr double kMotionRateExponent = 7.321928094887362;

// The two meters count as known ids, so they can be formatted and converted like the rest.
constexpr uint32_t kLastParamId = kParamCount - 1;
constexpr int kTextUnits = 128;

bool isSwitch(uint32_t id) {
  return id == kParamHoldShape || id == kParamRepairNow || id == kParamBypass;
}

int decimalsOf(uint32_t id) {
  if (id == kParamRepairTime || id == kParamMotionRate) return 2;
  if (id == kParamOutput) return 1;
  return 0;
}

template <typename Unit>
bool isDigit(Unit c) {
  return c >= Unit('0') && c <= Unit('9');
}

// Exact match of a text against an ASCII word, nothing after it.
template <typename Unit>
bool equalsAscii(const Unit* s, const char* word) {
  int i = 0;
  for (; word[i] != 0; ++i) {
    // A text shorter than the word mismatches at its own zero, so nothing past its terminator is
    // read.
    if (s[i] != static_cast<Unit>(static_cast<unsigned char>(word[i]))) return false;
  }
  return s[i] == 0;
}

}  // namespace

template <typename Unit>
bool readParamNumber(const Unit* s, double& out) {
  if (s == nullptr) return false;
  // A host's text is a String128; past its last unit there is nothing to read,
  // terminated or not.
  auto at = [s](int k) { return k < kTextUnits ? s[k] : Unit(0); };
  int i = 0;
  while (at(i) == Unit(' ')) ++i;
  bool negative = false;
  if (at(i) == Unit('+') || at(i) == Unit('-')) {
    negative = at(i) == Unit('-');
    ++i;
  }
  double value = 0.0;
  int integerDigits = 0;
  while (isDigit(at(i))) {
    // A thirteenth digit ends the reading at once, dropping it and whatever follows: 1234567890123
    // reads as 123456789012.
    if (integerDigits == 12) {
      out = negative ? -value : value;
      return true;
    }
    value = value * 10.0 + static_cast<double>(at(i) - Unit('0'));
    ++integerDigits;
    ++i;
  }
  // A point counts only with a digit after it, so "5." reads as 5, ".5" as 0.5, and "." alone is
  // no number.
  if (at(i) == Unit('.') && isDigit(at(i + 1))) {
    ++i;
    double weight = 0.1;
    int fractionDigits = 0;
    // Integer and fraction digits together stop at 20, so 12 integer digits leave room for 8 more.
    const int fractionLimit = 20 - integerDigits;
    while (isDigit(at(i)) && fractionDigits < fractionLimit) {
      value = value + static_cast<double>(at(i) - Unit('0')) * weight;
      weight = weight * 0.1;
      ++fractionDigits;
      ++i;
    }
  } else if (integerDigits == 0) {
    return false;
  }
  // Whatever follows the number is ignored, which lets "50 %" read as 50.
  out = negative ? -value : value;
  return true;
}

template <typename Unit>
TextRead readParamText(uint32_t id, const Unit* s, double& out) {
  if (id > kLastParamId || s == nullptr) return TextRead::kInvalid;
  if (id == kParamMaterialPreset) {
    for (int32_t k = 0; k < kPresetCount; ++k) {
      if (equalsAscii(s, kMaterialPresets[k].name)) {
        // The same k/7 that the preset table stores for Material Preset, so a typed name and an
        // applied preset agree.
        out = static_cast<double>(k) / 7.0;
        return TextRead::kRead;
      }
    }
  }
  if (isSwitch(id)) {
    if (equalsAscii(s, "OFF")) {
      out = 0.0;
      return TextRead::kRead;
    }
    if (equalsAscii(s, "ON")) {
      out = 1.0;
      return TextRead::kRead;
    }
  }
  // Reached by preset and switch texts that matched no word as well, so "3" for Material Preset
  // gives 3/7 and "1" for a switch gives 1.
  double number = 0.0;
  if (!readParamNumber(s, number)) return TextRead::kNoValue;
  out = plainToParam(id, number);
  return TextRead::kRead;
}

// The template bodies live in this file, so a character type used elsewhere needs its
// instantiation here to link.
template TextRead readParamText<char>(uint32_t, const char*, double&);
template TextRead readParamText<char16_t>(uint32_t, const char16_t*, double&);
template TextRead readParamText<wchar_t>(uint32_t, const wchar_t*, double&);
template bool readParamNumber<char>(const char*, double&);
template bool readParamNumber<char16_t>(const char16_t*, double&);
template bool readParamNumber<wchar_t>(const wchar_t*, double&);

char* writeDecimalDigits(uint64_t n, char* out) {
  // Twenty digits hold the largest 64-bit value. They are gathered lowest first and copied out in
  // reverse; no terminator is written, and the caller continues at the returned end.
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The bisection in plain_inverse.cpp relies on each curve never decreasing as x grows; a falling
// or wavy curve would make it return wrong values.
double paramToPlain(uint32_t id, double x) {
  x = clamp01(x);
  switch (id) {
    case kParamBend:
      return 200.0 * x - 100.0;
    case kParamRepairTime:
      // The three exponential curves give equal ratios for equal steps of x: about 0.08 to 8 s
      // here, 40 to 1800 Hz for Body Tune and 0.05 to 8 Hz for Motion Rate.
      return 0.08 * fastExp2(x * kRepairTimeExponent);
    case kParamBodyTune:
      return 40.0 * fastExp2(x * kBodyTuneExponent);
    case kParamMotionRate:
      return 0.05 * fastExp2(x * kMotionRateExponent);
    case kParamKeepLows:
      return 240.0 * x;
    case kParamOutput:
      return 24.0 * x - 18.0;
    case kParamHoldShape:
    case kParamRepairNow:
    case kParamBypass:
      return x >= 0.5 ? 1.0 : 0.0;
    case kParamMaterialPreset:
      return static_cast<double>(presetIndexOf(x));
    default:
      return 100.0 * x;
  }
}

double plainToParam(uint32_t id, double plain) {
  double x;
  switch (id) {
    case kParamBend:
      x = (plain + 100.0) / 200.0;
      break;
    case kParamRepairTime:
      // Inverts the exponential curve: 0.8 s is ten times 0.08, and log2(10) over log2(100) gives
      // about 0.5.
      x = fastLog2(plain / 0.08) / kRepairTimeExponent;
      break;
    case kParamBodyTune:
      x = fastLog2(plain / 40.0) / kBodyTuneExponent;
      break;
    case kParamMotionRate:
      x = fastLog2(plain / 0.05) / kMotionRateExponent;
      break;
    case kParamKeepLows:
      x = plain / 240.0;
      break;
    case kParamOutput:
      x = (plain + 18.0) / 24.0;
      break;
    case kParamHoldShape:
    case kParamRepairNow:
    case kParamBypass:
      x = plain >= 0.5 ? 1.0 : 0.0;
      break;
    case kParamMaterialPreset:
      x = plain / 7.0;
      break;
    default:
      x = plain * 0.01;
      break;
  }
  // Plain values beyond the range land on its ends: -300 for Bend gives -1 and so 0.
  return clamp01(x);
}

// Expects text to hold 64 chars, 63 and the terminator. The unit is not part of the text.
void formatParamValue(uint32_t id, double x, char* text) {
  if (id == kParamMaterialPreset) {
    copyBounded(text, kMaterialPresets[presetIndexOf(x)].name, 63);
    return;
  }
  if (isSwitch(id)) {
    copyBounded(text, x >= 0.5 ? "ON" : "OFF", 63);
    return;
  }
  const int decimals = decimalsOf(id);
  double v = paramToPlain(id, x);
  if (!(v < 1e300 && v > -1e300)) {
    copyBounded(text, "--", 63);
    return;
  }
  int pos = 0;
  // The sign is settled before rounding so that a value just below zero still
  // reads as negative.
  if (v < 0.0) {
    // Bend at 0.499 is about -0.2 and therefore prints as "-0".
    text[pos++] = '-';
    v = -v;
  }
  const uint64_t scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
  // The cap keeps the scaled value far inside the range of the integer cast below.
  if (v > 10000000.0) v = 10000000.0;
  // Rounds in units of the last decimal: Output at 0.7 is about -1.2, so n is 12, which splits
  // into 1 and 2 and prints "-1.2".
  const uint64_t n = static_cast<uint64_t>(static_cast<double>(scale) * v + 0.5);
  pos = static_cast<int>(writeDecimalDigits(n / scale, text + pos) - text);
  if (decimals > 0) {
    text[pos++] = '.';
    uint64_t fraction = n % scale;
    for (int i = decimals - 1; i >= 0; --i) {
      // Filled from the right so that leading zeros survive: a fraction of 5 with two decimals
      // becomes "05".
      text[pos + i] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    pos += decimals;
  }
  text[pos] = 0;
}

double normalizedParamToPlain(uint32_t id, double v) {
  // Without this check an unknown id would reach the default case of paramToPlain and be scaled as
  // a percentage.
  if (id > kLastParamId) return 0.0;
  return paramToPlain(id, v);
}

double plainParamToNormalized(uint32_t id, double plain) {
  if (id > kLastParamId) return 0.0;
  // Hosts read a plain value and write it back; the exact inverse makes that a
  // no-op. Typed text keeps plainToParam, whose results hosts already stored.
  return plainToParamExact(id, plain);
}

}  // namespace plomir
