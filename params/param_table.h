#pragma once

#include <cstdint>

namespace plomir {

// Parameter ids double as the index of every value array in the plug-in.
enum ParamId : uint32_t {
  kParamBend = 0,
  kParamForce,
  kParamHardness,
  kParamViscosity,
  kParamFracture,
  kParamRepairTime,
  kParamBodyTune,
  kParamResonance,
  kParamMotionDepth,
  kParamMotionRate,
  kParamTexture,
  kParamStereoWidth,
  kParamKeepLows,
  kParamMix,
  kParamOutput,
  kParamHoldShape,
  kParamRepairNow,
  kParamBypass,
  kParamMaterialPreset,
  kParamAudioReactivity,
  kParamDamage,
  kParamStrain
};

constexpr uint32_t kEditableParamCount = 20;
constexpr uint32_t kParamCount = 22;
constexpr int32_t kPresetCount = 8;

struct ParamSpec {
  const char* title;
  const char* shortTitle;
  const char* units;
  int32_t stepCount;
};

struct MaterialPreset {
  const char* name;
  double values[20];
};

inline constexpr ParamSpec kParamTable[20] = {
    {"Bend", "Bend", "%", 0},
    {"Force", "Force", "%", 0},
    {"Hardness", "Hard", "%", 0},
    {"Viscosity", "Visc", "%", 0},
    {"Fracture", "Break", "%", 0},
    {"Repair Time", "Repair", "s", 0},
    {"Body Tune", "Tune", "Hz", 0},
    {"Resonance", "Res", "%", 0},
    {"Motion Depth", "Motion", "%", 0},
    {"Motion Rate", "Rate", "Hz", 0},
    {"Texture", "Texture", "%", 0},
    {"Stereo Width", "Width", "%", 0},
    {"Keep Lows", "Lows", "Hz", 0},
    {"Mix", "Mix", "%", 0},
    {"Output", "Out", "dB", 0},
    {"Hold Shape", "Hold", "", 1},
    {"Repair Now", "Reset", "", 1},
    {"Bypass", "Bypass", "", 1},
    {"Material Preset", "Material", "", 7},
    {"Audio Reactivity", "React", "%", 0},
};

// The two read-only meters, ids 20 and 21.
inline constexpr ParamSpec kMeterTable[2] = {
    {"Damage", "Damage", "%", 0},
    {"Strain", "Strain", "%", 0},
};

// What a host may do with a parameter, whatever the format says it with.
enum ParamFlag : uint32_t {
  kParamFlagAutomate = 1,
  kParamFlagBypass = 2,
  kParamFlagList = 4,  // a list of named values (the materials)
  kParamFlagReadOnly = 8,
};

// Preset 0 also supplies every parameter's default value.
inline constexpr MaterialPreset kMaterialPresets[8] = {
    {"LIQUID METAL", {0.58, 0.42, 0.72, 0.54, 0.47, 0.55, 0.29, 0.65, 0.22, 0.37, 0.28, 0.68, 0.45, 0.62, 0.75, 0.0, 0.0, 0.0, 0.0, 0.44}},
    {"GLASS TEETH", {0.7, 0.62, 0.97, 0.08, 0.85, 0.67, 0.55, 0.69, 0.07, 0.52, 0.36, 0.84, 0.18, 0.58, 0.7, 0.0, 0.0, 0.0, 1.0 / 7.0, 0.66}},
    {"RUBBER BASS", {0.41, 0.54, 0.17, 0.81, 0.17, 0.31, 0.13, 0.52, 0.43, 0.54, 0.35, 0.38, 0.56, 0.67, 0.75, 0.0, 0.0, 0.0, 2.0 / 7.0, 0.57}},
    {"SPLINTER VOICE", {0.59, 0.67, 0.65, 0.27, 0.92, 0.56, 0.42, 0.49, 0.18, 0.65, 0.64, 0.72, 0.39, 0.62, 0.7, 0.0, 0.0, 0.0, 3.0 / 7.0, 0.85}},
    {"CRYSTAL BLOOM", {0.51, 0.22, 0.87, 0.15, 0.33, 0.87, 0.47, 0.91, 0.13, 0.24, 0.1, 0.95, 0.17, 0.77, 0.7, 0.0, 0.0, 0.0, 4.0 / 7.0, 0.22}},
    {"BROKEN CIRCUIT", {0.74, 0.84, 0.8, 0.12, 0.97, 0.78, 0.26, 0.62, 0.6, 0.71, 0.83, 0.82, 0.33, 0.71, 0.66, 0.0, 0.0, 0.0, 5.0 / 7.0, 0.73}},
    {"STEEL CHAMBER", {0.5, 0.26, 0.94, 0.2, 0.1, 0.52, 0.35, 0.82, 0.03, 0.3, 0.08, 0.79, 0.1, 0.46, 0.72, 0.0, 0.0, 0.0, 6.0 / 7.0, 0.25}},
    {"SOFT CHROME", {0.51, 0.16, 0.44, 0.65, 0.12, 0.35, 0.36, 0.43, 0.08, 0.25, 0.1, 0.54, 0.38, 0.28, 0.75, 0.0, 0.0, 0.0, 1.0, 0.2}},
};

// Clamps to [0, 1] (NaN to 0) and rounds the stepped parameters to their grid.
double snapParamValue(uint32_t id, double v);
// snapParamValue for each of values[0..19]: a stored state holds any value in
// [0, 1], but what it sets must be what a parameter change could set.
void snapParamValues(double* values);
// The preset a Material Preset value selects, 0 to 7.
int32_t presetIndexOf(double v);
// Writes preset k into values[0..19], keeping Mix and Output as they are.
void applyMaterialPreset(double* values, int32_t k);

int32_t getParameterCount();
// The spec of ids 0 to 21, null for any other.
const ParamSpec* paramSpecOf(uint32_t id);
// ParamFlag bits of ids 0 to 21, 0 for any other.
uint32_t paramFlagsOf(uint32_t id);

}  // namespace plomir
