#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

// Truncation toward zero for positions computed in doubles, saturated at
// +-1e9 so a small offset can still be added; NaN gives 0. The values drawn
// are kept in [0, 1], so this only keeps stray ones from wrapping.
int32_t truncatePosition(double v);

// Every pixel with dx*dx + dy*dy <= r*r around the centre; nothing for r < 0.
void fillDisc(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, uint32_t color);
// The 13 pixels with |dx| + |dy| <= 2.
void fillDiamond(Canvas& canvas, int32_t cx, int32_t cy, uint32_t color);
// A filled w x h rectangle whose corners are quarter discs of the radius.
void drawRoundedRect(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, uint32_t color);
// Bresenham line between the truncated end points, both ends plotted, with a
// square pen of the given thickness (0 or less plots nothing).
void drawLine(Canvas& canvas, double x0, double y0, double x1, double y1, uint32_t color, int32_t thickness);
// The first clamp01(value) of a 270 degree arc from the lower left, clockwise
// through the top, built from 100 segments over the whole sweep.
void drawArc(Canvas& canvas, int32_t cx, int32_t cy, int32_t radius, double value, uint32_t color, int32_t thickness);
// A 32 pixel high button; when on, a light in the accent colour and an accent label.
void drawToggleButton(Canvas& canvas, int32_t x, int32_t y, int32_t w, const char* label, bool on, uint32_t accent);

}  // namespace plomir
