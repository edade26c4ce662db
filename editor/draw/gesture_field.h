#pragma once

#include "editor/draw/canvas.h"

namespace plomir {

// Grid, material lattice, position marker and labels of the Bend/Force field,
// from values[kParamBend], values[kParamForce] and values[kParamFracture].
void drawGestureField(Canvas& canvas, const double* values);

// Everything of the field that bend, force and fracture in [0, 1] move, with
// a pixel to spare: the halo, 11 around the crosshair's point, which reaches
// any point of the field; the nodes, which stay between its sides; and the
// two labels below.
inline constexpr LayoutRect kGestureFieldReach = {33, 168, 646, 428};

}  // namespace plomir
