#include "module/class_instances.h"

#include "module/plugin_info.h"

namespace plomir {

Steinberg::tresult createClassInstance(int32_t classIndex, Steinberg::FUnknown** object) {
    *object = nullptr;
    switch (classIndex) {
        case kProcessorClassIndex:
        case kControllerClassIndex:
        default:
            return Steinberg::kNoInterface;
    }
}

}  // namespace plomir
