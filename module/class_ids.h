#pragma once

#include <cstdint>

#include "pluginterfaces/base/funknown.h"

namespace plomir {

// The four 32-bit words of a class GUID as its text reads, e.g. in moduleinfo.json.
struct ClassGuid {
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
    uint32_t word4;
};

inline constexpr ClassGuid kProcessorClassGuid{0x7F78864B, 0xD92E4C18, 0x9B41C26F, 0xAFAA6B72};
inline constexpr ClassGuid kControllerClassGuid{0x1DCAA7DB, 0x58144E25, 0x88D38606, 0x75D14EAE};

// INLINE_UID lays the bytes out as the platform's VST 3 ABI expects, so the
// same GUID text names each class on Windows and on Linux and a project saved
// on one finds the plug-in on the other.
inline constexpr Steinberg::TUID kProcessorClassId =
    INLINE_UID(kProcessorClassGuid.word1, kProcessorClassGuid.word2, kProcessorClassGuid.word3,
               kProcessorClassGuid.word4);
inline constexpr Steinberg::TUID kControllerClassId =
    INLINE_UID(kControllerClassGuid.word1, kControllerClassGuid.word2, kControllerClassGuid.word3,
               kControllerClassGuid.word4);

}  // namespace plomir
