#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

// Truncation toward zero for positions computed in doubles, saturated at
// +-1e9 so a small offset can still be added; NaN gives 0. The values drawn
// are kept in [0, 1], so this only keeps stray ones from wrapping.
int32_t truncatePosition(double v);

// Every drawing call here takes layout coordinates (see Canvas::scale); at a
// scale k the shape is the layout's computed at k times the resolution: discs
// and arcs of k times the radius, pens k times as wide, text blocks k x k.
// Radii beyond kMaxScaledRadius, far larger than any canvas, draw as that.
inline constexpr int32_t kMaxScaledRadius = 1 << 24;

// Every pixel with dx*dx + dy*dy <= r*r around the centre; nothing for r < 0.
// At a scale k: every canvas pixel whose centre lies within k r of the centre
// of the layout pixel's block.
void fillDisc(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, uint32_t color);
// The 13 pixels with |dx| + |dy| <= 2; at a scale k, the canvas pixels whose
// centres lie within 2.5 k of the block's centre in that distance.
void fillDiamond(Canvas& canvas, int32_t cx, int32_t cy, uint32_t color);
// A rounded rectangle in canvas pixels.
struct PixelRect {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
  int32_t radius;
};
// The layout rectangle at the canvas's scale: sides and radius k times as
// long. Sides farther out than 2^28 layout pixels are drawn there.
PixelRect roundedRectPixels(const Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius);
// A filled w x h rectangle whose corners are quarter discs of the radius.
void drawRoundedRect(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, uint32_t color);
// Whether the rectangle's corner discs lie within its sides (r >= 0,
// w and h at least 2r + 1), where each row of the shape is a single span.
inline bool isRegularRoundedRect(int32_t w, int32_t h, int32_t radius) {
  return radius >= 0 && w >= 2 * static_cast<int64_t>(radius) + 1 && h >= 2 * static_cast<int64_t>(radius) + 1;
}
// For a regular rounded rectangle: the span [x0, x1) it covers on the row,
// false when the row misses it. In canvas pixels, whatever the scale.
bool roundedRectRowSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, int64_t row, int64_t& x0,
                        int64_t& x1);
// Bresenham line between the truncated end points, both ends plotted, with a
// square pen of the given thickness (0 or less plots nothing).
void drawLine(Canvas& canvas, double x0, double y0, double x1, double y1, uint32_t color, int32_t thickness);
// The first clamp01(value) of a 270 degree arc from the lower left, clockwise
// through the top, built from 100 segments over the whole sweep.
void drawArc(Canvas& canvas, int32_t cx, int32_t cy, int32_t radius, double value, uint32_t color, int32_t thickness);
// The arc's segments first..last (segment i joins points i - 1 and i); drawArc
// draws segments 1..arcSegmentCount(value).
inline constexpr int32_t kArcSegments = 100;
int32_t arcSegmentCount(double value);
void drawArcSegments(Canvas& canvas, int32_t cx, int32_t cy, int32_t radius, int32_t first, int32_t last,
                     uint32_t color, int32_t thickness);
// A 32 pixel high button; when on, a light in the accent colour and an accent label.
void drawToggleButton(Canvas& canvas, int32_t x, int32_t y, int32_t w, const char* label, bool on, uint32_t accent);

}  // namespace plomir
