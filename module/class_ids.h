#pragma once

#include "pluginterfaces/base/funknown.h"

namespace plomir {

// INLINE_UID lays the bytes out as the platform's VST 3 ABI expects, so the
// same GUID text names each class on Windows and on Linux and a project saved
// on one finds the plug-in on the other.
inline constexpr Steinberg::TUID kProcessorClassId =
    INLINE_UID(0x7F78864B, 0xD92E4C18, 0x9B41C26F, 0xAFAA6B72);
inline constexpr Steinberg::TUID kControllerClassId =
    INLINE_UID(0x1DCAA7DB, 0x58144E25, 0x88D38606, 0x75D14EAE);

}  // namespace plomir
