// Parameter text and value mapping through the controller, as a host's
// generic editor and automation lanes use them: getParamValueByString with
// any UTF-16 text for any id, getParamStringByValue with any double bit
// pattern, normalizedParamToPlain and plainParamToNormalized with any double.
//
// Properties: typed text is read no further than its 128 units (the buffer
// ends there, so a read past it is an AddressSanitizer report) or its
// terminator, and is not written; a value comes back only with kResultOk,
// always in [0, 1]; written text is printable ASCII, terminated inside the
// String128, and reads back with kResultOk; mapped values stay inside each
// parameter's plain range or [0, 1]; ids above 21 are refused.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "controller/material_controller.h"
#include "params/param_table.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace plomir;
using namespace plomir::fuzz;

#define CHECK(condition, property) PLOMIR_FUZZ_CHECK("fuzz_text", condition, property)

constexpr uint32_t kLastId = kParamCount - 1;

struct PlainRange {
  double low;
  double high;
};

// The plain range of each id, widened by a little for the curves that go
// through the approximate exponential.
PlainRange plainRange(uint32_t id) {
  switch (id) {
    case kParamBend: return {-100.0, 100.0};
    case kParamRepairTime: return {0.08 * (1 - 1e-6), 8.0 * (1 + 1e-6)};
    case kParamBodyTune: return {40.0 * (1 - 1e-6), 1800.0 * (1 + 1e-6)};
    case kParamMotionRate: return {0.05 * (1 - 1e-6), 8.0 * (1 + 1e-6)};
    case kParamKeepLows: return {0.0, 240.0};
    case kParamOutput: return {-18.0, 6.0};
    case kParamHoldShape:
    case kParamRepairNow:
    case kParamBypass: return {0.0, 1.0};
    case kParamMaterialPreset: return {0.0, 7.0};
    default: return {0.0, 100.0};
  }
}

uint32_t anyId(FuzzInput& in) {
  const uint8_t k = in.u8();
  if (k < 230) return k % 24;  // every id, and the first two past the last
  return in.u32();
}

void checkNormalized(double v, const char* property) { CHECK(v >= 0.0 && v <= 1.0, property); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MaterialController* controller = createMaterialController();
  CHECK(controller != nullptr, "a controller is created");
  FuzzInput in(data, size);

  while (!in.empty()) {
    const uint32_t id = anyId(in);
    const bool validId = id <= kLastId;
    switch (in.u8() % 4) {
      case 0: {
        // Typed text in a heap block of exactly its length: either a whole
        // String128 without a terminator or a shorter terminated string.
        const bool whole = in.flag();
        const size_t units = whole ? 128 : in.u8() % 128;
        std::unique_ptr<char16[]> text(new char16[whole ? 128 : units + 1]);
        for (size_t k = 0; k < units; ++k) {
          const uint8_t how = in.u8();
          // Mostly the characters the reader cares about.
          static const char16 kUseful[] = {u' ', u'0', u'5', u'9', u'.', u'-', u'+', u'O', u'N', u'F', u'\t', 0};
          text[k] = how < 200 ? kUseful[how % 12] : static_cast<char16>(in.u16());
        }
        if (!whole) text[units] = 0;
        std::unique_ptr<char16[]> copy(new char16[whole ? 128 : units + 1]);
        std::memcpy(copy.get(), text.get(), (whole ? 128 : units + 1) * sizeof(char16));
        double out = 0.777;
        const tresult r = controller->getParamValueByString(id, text.get(), out);
        CHECK(std::memcmp(copy.get(), text.get(), (whole ? 128 : units + 1) * sizeof(char16)) == 0,
              "typed text is not written");
        if (!validId) CHECK(r == kInvalidArgument, "an id above 21 is refused");
        if (r == kResultOk) {
          checkNormalized(out, "a typed value is in [0, 1]");
        } else {
          CHECK(r == kResultFalse || r == kInvalidArgument, "typed text answers a named result");
          CHECK(out == 0.777, "refused text leaves the value untouched");
        }
        CHECK(controller->getParamValueByString(id, nullptr, out) == kInvalidArgument, "null text is refused");
        break;
      }
      case 1: {
        const double value = interestingDouble(in);
        String128 text;
        for (char16& unit : text) unit = 0xFFFF;
        const tresult r = controller->getParamStringByValue(id, value, text);
        if (!validId) {
          CHECK(r == kInvalidArgument, "an id above 21 is refused");
          break;
        }
        CHECK(r == kResultOk, "every value of a valid id has a text");
        int length = 0;
        while (length < 128 && text[length] != 0) {
          CHECK(text[length] >= 0x20 && text[length] < 0x7F, "value text is printable ASCII");
          ++length;
        }
        CHECK(length < 128, "value text ends inside the String128");
        CHECK(length > 0 && length <= 63, "value text has 1 to 63 characters");
        double back = 0.777;
        CHECK(controller->getParamValueByString(id, text, back) == kResultOk, "written text reads back");
        checkNormalized(back, "text read back is in [0, 1]");
        CHECK(controller->getParamStringByValue(id, value, nullptr) == kInvalidArgument, "null text is refused");
        break;
      }
      case 2: {
        const double value = interestingDouble(in);
        const double plain = controller->normalizedParamToPlain(id, value);
        if (!validId) {
          CHECK(plain == 0.0, "an id above 21 maps to 0");
          break;
        }
        const PlainRange range = plainRange(id);
        CHECK(plain >= range.low && plain <= range.high, "a plain value lies in its parameter's range");
        const double back = controller->plainParamToNormalized(id, plain);
        checkNormalized(back, "a normalized value is in [0, 1]");
        if (id == kParamRepairTime || id == kParamBodyTune || id == kParamMotionRate) {
          const double x = value >= 0.0 && value <= 1.0 ? value : (value > 1.0 ? 1.0 : 0.0);
          CHECK(std::fabs(back - x) < 3e-6, "a curve maps back within 3e-6");
        }
        break;
      }
      default: {
        const double plain = interestingDouble(in);
        const double normalized = controller->plainParamToNormalized(id, plain);
        if (!validId) {
          CHECK(normalized == 0.0, "an id above 21 maps to 0");
          break;
        }
        checkNormalized(normalized, "a normalized value is in [0, 1]");
        break;
      }
    }
  }
  return 0;
}
