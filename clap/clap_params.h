#pragma once

#include <cstdint>

#include "clap/clap_abi.h"

namespace plomir {

// The CLAP value of a parameter is its normalized value, except that a stepped
// parameter counts its steps (Material Preset 0 to 7, the switches 0 and 1), as
// hosts expect whole numbers there. Both ways give exactly the normalized value
// the VST 3 would get for the same automation.
double clapToNormalized(uint32_t id, double value);
double normalizedToClap(uint32_t id, double normalized);

extern const clap::PluginParams kClapParams;

}  // namespace plomir
