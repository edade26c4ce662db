#pragma once

#include "editor/draw/canvas.h"

namespace plomir {

// Grid, material lattice, position marker and labels of the Bend/Force field,
// from values[kParamBend], values[kParamForce] and values[kParamFracture].
void drawGestureField(Canvas& canvas, const double* values);

// Where bend and force put the crosshair's point.
struct FieldPoint {
  int32_t x;
  int32_t y;
};
FieldPoint gestureFieldPoint(const double* values);

// What of the field bend, force and fracture in [0, 1] move, with a pixel to
// spare: the lattice, whose nodes stay between x 71 and 607 and between y 197
// and 393, discs of 3 around them; the two labels below it; and, for the
// crosshair's point, its lines and the halo 11 around it where they leave the
// lattice's rectangle (at most eight rectangles, the count returned).
inline constexpr LayoutRect kLatticeReach = {66, 192, 613, 399};
inline constexpr LayoutRect kFieldLabelReach[2] = {{47, 418, 102, 427}, {528, 418, 583, 427}};
int32_t crosshairReach(FieldPoint point, LayoutRect out[8]);

}  // namespace plomir
