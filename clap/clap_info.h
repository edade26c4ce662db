#pragma once

#include "clap/clap_abi.h"
#include "module/version.h"

// What the CLAP module says about itself; the entry, the preset provider and
// the tools read these, so they cannot disagree.
namespace plomir {

// Reverse-domain id of the one plug-in: hosts key sessions, automation and
// presets on it, so it never changes.
inline constexpr const char* kClapPluginId = "com.plomir-audio.plomir";
inline constexpr const char* kClapPresetProviderId = "com.plomir-audio.plomir.materials";
inline constexpr const char* kClapPluginName = "PLOMIR";
inline constexpr const char* kClapVendorName = "PLOMIR Audio";
inline constexpr const char* kClapPluginVersion = PLOMIR_VERSION_TEXT;
inline constexpr const char* kClapDescription = "Deformable audio / material processor";

inline constexpr const char* const kClapFeatures[] = {
    clap::kFeatureAudioEffect, clap::kFeatureDistortion, clap::kFeatureStereo, clap::kFeatureMono, nullptr};

}  // namespace plomir
