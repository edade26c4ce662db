#pragma once

#include "clap/clap_abi.h"

namespace plomir {

// One main input and one main output, stereo or (through the configurations)
// mono, 32- or 64-bit, in place; no latency; the VST 3's tail.
extern const clap::PluginAudioPorts kClapAudioPorts;
extern const clap::PluginAudioPortsConfig kClapAudioPortsConfig;
extern const clap::PluginLatency kClapLatency;
extern const clap::PluginTail kClapTail;

inline constexpr clap::Id kClapStereoConfig = 0;
inline constexpr clap::Id kClapMonoConfig = 1;

}  // namespace plomir
