#pragma once

#include "editor/draw/canvas.h"

namespace plomir {

// Grid, material lattice, position marker and labels of the Bend/Force field,
// from values[kParamBend], values[kParamForce] and values[kParamFracture].
void drawGestureField(Canvas& canvas, const double* values);

}  // namespace plomir
