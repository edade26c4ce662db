#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"
#include "params/param_table.h"

namespace plomir {

struct KnobSpec {
  uint32_t paramId;
  int32_t centerX;
  int32_t centerY;
  int32_t radius;
  const char* caption;
};

inline constexpr int32_t kKnobCount = 12;

// In drawing order; the editor's hit testing and dragging use the same rows.
inline constexpr KnobSpec kKnobLayout[kKnobCount] = {
    {kParamHardness, 751, 199, 32, "HARDNESS"},
    {kParamViscosity, 929, 199, 32, "VISCOSITY"},
    {kParamFracture, 751, 333, 32, "FRACTURE"},
    {kParamRepairTime, 929, 333, 32, "REPAIR TIME"},
    {kParamBodyTune, 78, 509, 25, "BODY TUNE"},
    {kParamResonance, 202, 509, 25, "RESONANCE"},
    {kParamMotionDepth, 326, 509, 25, "MOTION"},
    {kParamMotionRate, 450, 509, 25, "RATE"},
    {kParamTexture, 574, 509, 25, "TEXTURE"},
    {kParamStereoWidth, 698, 509, 25, "WIDTH"},
    {kParamKeepLows, 822, 509, 25, "KEEP LOWS"},
    {kParamAudioReactivity, 946, 509, 25, "AUDIO REACT"},
};

// Track, value arc, body, pointer, caption and value text of one knob.
void drawKnob(Canvas& canvas, const KnobSpec& spec, double value);

// What drawKnob draws for a value in [0, 1], with a pixel to spare: the arc,
// whose pen reaches r + 9 around the centre but, its ends 45 degrees below
// the middle, not below the body (r), with the pointer inside; and
// the value's text, r + 33 to r + 47 below, at most five characters (values
// are clamped before they are formatted) and so 27 either side. The caption
// between them is the same for every value.
inline LayoutRect knobBodyReach(const KnobSpec& spec) {
  const int32_t r = spec.radius;
  return {spec.centerX - r - 10, spec.centerY - r - 10, spec.centerX + r + 11, spec.centerY + r + 2};
}
inline LayoutRect knobValueReach(const KnobSpec& spec) {
  const int32_t r = spec.radius;
  return {spec.centerX - 28, spec.centerY + r + 32, spec.centerX + 29, spec.centerY + r + 48};
}

}  // namespace plomir
