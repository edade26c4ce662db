#pragma once

#include "clap/clap_abi.h"

namespace plomir {

// Saves and loads the same 260 StateChunk bytes as the VST 3's getState and
// setState, through streams that may move fewer bytes than asked.
extern const clap::PluginState kClapState;

}  // namespace plomir
