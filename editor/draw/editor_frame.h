#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

// Everything one frame depends on; the renderer reads it and nothing else.
struct EditorViewState {
  const double* values;  // the controller's 22 values, indexed by ParamId
  bool listOpen;
  int32_t dragTarget;  // -3: REPAIR held, -6: RANDOM held; other codes draw nothing special
  int32_t lastMouseX;
  int32_t lastMouseY;
};

// Paints the whole frame; every pixel of the canvas is overwritten. Does
// nothing when the canvas has no pixel block.
void renderEditor(Canvas& canvas, const EditorViewState& state);

// Where the frames of states whose values 0..19 all lie in [0, 1]
// (valuesInDrawnRange) can differ: outside these rectangles, the
// crosshair's (crosshairReach of gestureFieldPoint) and kMaterialListReach
// while the list is open, all of them have the same pixels, at every scale.
inline constexpr int32_t kChangingRectCount = 38;
void changingRects(LayoutRect out[kChangingRectCount]);
inline constexpr LayoutRect kMaterialListReach = {373, 93, 809, 399};
// While the list is open, its body hides everything beneath this part of it,
// where only the selected material's row differs from one frame to another.
inline constexpr LayoutRect kMaterialListCore = {382, 102, 800, 390};
LayoutRect materialRowReach(int32_t material);
bool valuesInDrawnRange(const double* values);

// True when any compared value (ids 0..19 but Repair Now and Bypass) is more
// than 1e-6 away from the selected material preset's row: beyond what a round
// trip through a 32-bit float moves a value, below any step the editor shows.
bool differsFromPreset(const double* values);

// Texts for the editor's numbers; buffers must hold kNumberTextSize bytes.
inline constexpr int32_t kNumberTextSize = 16;
// Optional minus sign (v < 0, decided before rounding), then the rounded magnitude.
void integerText(double v, char* text);
// The same to one decimal: "-18.0", "0.0", "6.0".
void oneDecimalText(double v, char* text);

// The pointer box that lights RANDOM and that the mouse handler treats as it.
inline bool pointerOverRandom(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) - 832u < 54u && static_cast<uint32_t>(y) - 41u < 47u;
}

}  // namespace plomir
