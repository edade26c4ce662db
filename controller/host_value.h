#pragma once

#include <cstdint>

namespace plomir {

enum class HostValueResult {
  kRefused,  // nothing stored
  kTaken,
  kPicked,  // another material was selected and its values loaded: the host has not seen them
};

// A value the host sets on the editor's side, by the controller's rule, for
// any format. values holds ids 0 to 21. Refused for an id past 21 and for a
// value that is not finite or not below 1e300 in magnitude; otherwise clamped
// to [0, 1], snapped for ids 0 to 19, and stored. The host sends the same
// Material Preset change to the processor, which recalls the material on its
// side, so a Material Preset value naming another material than the one
// selected loads that material's values first; the material already selected
// is no new pick, there or here.
HostValueResult takeHostValue(double* values, uint32_t id, double value);

}  // namespace plomir
