#pragma once

#include <cstdint>

namespace plomir {

// The plug-in as LV2 hosts see it: one URI per bus layout, audio ports first,
// then one control input per editable parameter in parameter order (Material
// Preset excepted: a material is picked through the host's presets, so no input
// port can disagree with the values it sets), then the read-only outputs.
inline constexpr const char* kLv2StereoUri = "urn:plomir-audio:plomir";
inline constexpr const char* kLv2MonoUri = "urn:plomir-audio:plomir-mono";
// Properties of the saved state: the whole chunk, and the material a preset picks.
inline constexpr const char* kLv2ChunkUri = "urn:plomir-audio:plomir#chunk";
inline constexpr const char* kLv2MaterialUri = "urn:plomir-audio:plomir#material";
inline constexpr const char* kLv2PresetPrefix = "urn:plomir-audio:plomir:preset:";

enum class Lv2PortKind : uint8_t { kAudioIn, kAudioOut, kControlIn, kControlOut };

struct Lv2Port {
  Lv2PortKind kind;
  uint32_t paramId;  // parameter behind a control port, else 0
  const char* symbol;
  const char* name;
};

constexpr uint32_t kLv2ControlInCount = 19;
constexpr uint32_t kLv2ControlOutCount = 3;
constexpr uint32_t kLv2MaxPortCount = 4 + kLv2ControlInCount + kLv2ControlOutCount;

// The host's bypass (lv2:enabled) drives Bypass inverted: 1 is processing.
constexpr const char* kLv2EnabledSymbol = "enabled";

// channels is 1 or 2; the ports of that layout, index by index.
uint32_t lv2PortCount(int32_t channels);
const Lv2Port& lv2Port(int32_t channels, uint32_t index);
// Index of the first control port in that layout.
inline uint32_t lv2FirstControlPort(int32_t channels) {
  return channels == 1 ? 2u : 4u;
}

// A control input's float value to the parameter's normalized value and back,
// through the same mapping the VST 3's values use; the Enabled port inverts.
double lv2PortToNormalized(uint32_t paramId, float port);
double lv2NormalizedToPort(uint32_t paramId, double normalized);
// The plain range and default of a control port.
double lv2PortMinimum(uint32_t paramId);
double lv2PortMaximum(uint32_t paramId);
double lv2PortDefault(uint32_t paramId);
// The Damage and Strain outputs in percent, Material Preset as its index.
float lv2MeterPortValue(uint32_t paramId, double normalized);

}  // namespace plomir
