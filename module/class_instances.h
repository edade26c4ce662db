#pragma once

#include <cstdint>

#include "pluginterfaces/base/funknown.h"

namespace plomir {

// Builds a new object of the class at classIndex (kProcessorClassIndex or
// kControllerClassIndex) holding its one creation reference, and stores it as
// its first interface in *object. kOutOfMemory when it cannot be allocated;
// kNoInterface when this module does not build that class. *object is null
// unless the result is kResultOk.
Steinberg::tresult createClassInstance(int32_t classIndex, Steinberg::FUnknown** object);

}  // namespace plomir
