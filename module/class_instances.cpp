/*
 * Maps a class index to the matching create function and hands the new object out through one
 * interface pointer, so the factory never handles the concrete classes itself.
 */
#include "module/class_instances.h"

#include "controller/material_controller.h"
#include "module/plugin_info.h"
#include "processor/material_processor.h"

namespace plomir {

Steinberg::tresult createClassInstance(int32_t classIndex, Steinberg::FUnknown** object) {
    *object = nullptr;
    switch (classIndex) {
        case kProcessorClassIndex: {
            MaterialProcessor* processor = createMaterialProcessor();
            // A failed allocation leaves *object null, as set at the top. The cast below settles
            // which base pointer the caller receives as its FUnknown.
            if (!processor) return Steinberg::kOutOfMemory;
            *object = static_cast<Steinberg::Vst::IComponent*>(processor);
            return Steinberg::kResultOk;
        }
        case kControllerClassIndex: {
            MaterialController* controller = createMaterialController();
            if (!controller) return Steinberg::kOutOfMemory;
            *object = static_cast<Steinberg::Vst::IEditController*>(controller);
            return Steinberg::kResultOk;
        }
        default:
            return Steinberg::kNoInterface;
    }
}

}  // namespace plomir
