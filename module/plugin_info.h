#pragma once

#include <cstdint>

#include "module/class_ids.h"
#include "module/version.h"
#include "pluginterfaces/base/ipluginbase.h"

// What the module says about itself: read by the class factory at run time and
// by the moduleinfo.json generator at build time, so the two cannot disagree.
namespace plomir {

inline constexpr const char* kModuleName = "PLOMIR";
inline constexpr const char* kVendorName = "PLOMIR Audio";
inline constexpr const char* kVendorUrl = "";
inline constexpr const char* kVendorEmail = "";
inline constexpr Steinberg::int32 kFactoryFlags = Steinberg::PFactoryInfo::kUnicode;
inline constexpr const char* kPluginVersion = PLOMIR_VERSION_TEXT;
inline constexpr const char* kSdkVersionText = "VST 3.8.1 compatible ABI";

struct ClassDescription {
    const ClassGuid& guid;
    const Steinberg::TUID& cid;
    Steinberg::int32 cardinality;
    const char* category;
    const char* name;
    Steinberg::uint32 classFlags;
    // Sub-categories joined by '|', as the factory reports them.
    const char* subCategories;
};

inline constexpr Steinberg::int32 kClassCount = 2;
inline constexpr Steinberg::int32 kProcessorClassIndex = 0;
inline constexpr Steinberg::int32 kControllerClassIndex = 1;

inline constexpr ClassDescription kClassDescriptions[kClassCount] = {
    {kProcessorClassGuid, kProcessorClassId, Steinberg::PClassInfo::kManyInstances, "Audio Module Class",
     "PLOMIR", 0, "Fx|Modulation|Distortion"},
    {kControllerClassGuid, kControllerClassId, Steinberg::PClassInfo::kManyInstances,
     "Component Controller Class", "PLOMIR Controller", 0, ""},
};

}  // namespace plomir
