/*
 * Describes the ports of both layouts and converts their values. A port index is looked up in the
 * audio table of its layout first and, past that, in one control table shared by stereo and mono,
 * so a control differs between them only by an offset of 2. Values go through the parameter
 * table's own mapping; Bypass alone is handled apart, because its port means the opposite.
 */
#include "lv2/lv2_ports.h"

#include "params/param_table.h"
#include "params/value_text.h"

namespace plomir {

namespace {

using K = Lv2PortKind;

// The row is the control's index in the instance's controlIn, and from row 19 on in controlOut, so
// inputs must stay ahead of outputs. Moving a row changes port numbers in both layouts. A missing
// row would still compile and leave a zero-filled one at the end.
constexpr Lv2Port kControlPorts[kLv2ControlInCount + kLv2ControlOutCount] = {
    {K::kControlIn, kParamBend, "bend", "Bend"},
    {K::kControlIn, kParamForce, "force", "Force"},
    {K::kControlIn, kParamHardness, "hardness", "Hardness"},
    {K::kControlIn, kParamViscosity, "viscosity", "Viscosity"},
    {K::kControlIn, kParamFracture, "fracture", "Fracture"},
    {K::kControlIn, kParamRepairTime, "repair_time", "Repair Time"},
    {K::kControlIn, kParamBodyTune, "body_tune", "Body Tune"},
    {K::kControlIn, kParamResonance, "resonance", "Resonance"},
    {K::kControlIn, kParamMotionDepth, "motion_depth", "Motion Depth"},
    {K::kControlIn, kParamMotionRate, "motion_rate", "Motion Rate"},
    {K::kControlIn, kParamTexture, "texture", "Texture"},
    {K::kControlIn, kParamStereoWidth, "stereo_width", "Stereo Width"},
    {K::kControlIn, kParamKeepLows, "keep_lows", "Keep Lows"},
    {K::kControlIn, kParamMix, "mix", "Mix"},
    {K::kControlIn, kParamOutput, "output", "Output"},
    {K::kControlIn, kParamHoldShape, "hold_shape", "Hold Shape"},
    {K::kControlIn, kParamRepairNow, "repair_now", "Repair Now"},
    {K::kControlIn, kParamBypass, kLv2EnabledSymbol, "Enabled"},
    {K::kControlIn, kParamAudioReactivity, "audio_reactivity", "Audio Reactivity"},
    {K::kControlOut, kParamMaterialPreset, "material_preset", "Material Preset"},
    {K::kControlOut, kParamDamage, "damage", "Damage"},
    {K::kControlOut, kParamStrain, "strain", "Strain"},
};

constexpr Lv2Port kStereoAudio[4] = {
    {K::kAudioIn, 0, "in_l", "In L"},
    {K::kAudioIn, 0, "in_r", "In R"},
    {K::kAudioOut, 0, "out_l", "Out L"},
    {K::kAudioOut, 0, "out_r", "Out R"},
};

constexpr Lv2Port kMonoAudio[2] = {
    {K::kAudioIn, 0, "in", "In"},
    {K::kAudioOut, 0, "out", "Out"},
};

}  // namespace

// Stereo has 4 + 19 + 3 = 26 ports, mono 24.
uint32_t lv2PortCount(int32_t channels) {
  return lv2FirstControlPort(channels) + kLv2ControlInCount + kLv2ControlOutCount;
}

// index must be below lv2PortCount; it isn't checked here. Stereo port 21 is row 17, Enabled,
// which in mono is port 19.
const Lv2Port& lv2Port(int32_t channels, uint32_t index) {
  const uint32_t first = lv2FirstControlPort(channels);
  if (index < first) return channels == 1 ? kMonoAudio[index] : kStereoAudio[index];
  return kControlPorts[index - first];
}

// An Enabled port of 1 gives Bypass 0, and anything below 0.5 gives Bypass 1.
double lv2PortToNormalized(uint32_t paramId, float port) {
  const double plain = static_cast<double>(port);
  if (paramId == kParamBypass) return plain >= 0.5 ? 0.0 : 1.0;
  return plainParamToNormalized(paramId, plain);
}

// For Bypass the result is just 0 or 1, whatever lies between.
double lv2NormalizedToPort(uint32_t paramId, double normalized) {
  if (paramId == kParamBypass) return normalized >= 0.5 ? 0.0 : 1.0;
  return normalizedParamToPlain(paramId, normalized);
}

// Normalized 0 means Enabled 1, so taking the Bypass limits through the inversion would swap
// minimum and maximum; they are given directly.
double lv2PortMinimum(uint32_t paramId) {
  return paramId == kParamBypass ? 0.0 : normalizedParamToPlain(paramId, 0.0);
}

double lv2PortMaximum(uint32_t paramId) {
  return paramId == kParamBypass ? 1.0 : normalizedParamToPlain(paramId, 1.0);
}

// Defaults come from the first material's values; ids past the editable ones start from 0. A
// normalized 0 for Bypass comes out as Enabled 1.
double lv2PortDefault(uint32_t paramId) {
  const double x = paramId < kEditableParamCount ? kMaterialPresets[0].values[paramId] : 0.0;
  return lv2NormalizedToPort(paramId, x);
}

// No inversion is needed, since none of the three output rows is Bypass.
float lv2MeterPortValue(uint32_t paramId, double normalized) {
  return static_cast<float>(normalizedParamToPlain(paramId, normalized));
}

}  // namespace plomir
