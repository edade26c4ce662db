#pragma once

#include <cstddef>

#include "pluginterfaces/base/ftypes.h"

namespace plomir {

// copyBounded for the 16-bit strings of VST 3 structures: each byte stored as
// one zero-extended unit, at most limit units and always terminated.
void widenBounded(Steinberg::char16* destination, const char* source, std::size_t limit);

}  // namespace plomir
