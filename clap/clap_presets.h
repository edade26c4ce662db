#pragma once

#include "clap/clap_abi.h"

namespace plomir {

// The eight materials as the plug-in's own presets: listed by a preset
// discovery provider (location kind plug-in, load keys "0" to "7") and loaded
// through preset-load as the factory preset files load them.
extern const clap::PresetDiscoveryFactory kClapPresetDiscoveryFactory;
extern const clap::PluginPresetLoad kClapPresetLoad;

}  // namespace plomir
