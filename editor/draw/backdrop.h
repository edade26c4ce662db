#pragma once

#include <cstdint>

#include "editor/draw/canvas.h"

namespace plomir {

struct BackdropRect {
  int32_t x;
  int32_t y;
  int32_t w;
  int32_t h;
  int32_t radius;
  uint32_t color;
};

// The frame's fixed boxes: material selector, gesture panel border, material,
// voicing and bottom panels. Within any row they follow each other left to
// right without overlapping.
inline constexpr BackdropRect kBackdropRects[5] = {
    {375, 41, 432, 47, 7, kColorPanel},
    {24, 117, 630, 319, 9, kColorTrack},
    {674, 117, 326, 319, 9, kColorPanel},
    {24, 453, 976, 135, 8, kColorPanel},
    {24, 603, 976, 60, 8, kColorPanel},
};
// The gesture panel's body, inside its 1-pixel border (row 1 above).
inline constexpr int32_t kBorderedBackdrop = 1;
inline constexpr BackdropRect kGestureBody = {25, 118, 628, 317, 8, kColorPanel};

// The whole-canvas background with the boxes above drawn over it in table
// order (the body over its border), each pixel written once. Nothing else in
// the frame is drawn under or between these boxes, so the frame lays them all
// down first.
void drawBackdrop(Canvas& canvas);

// drawRoundedRect of outer and then of inner, writing each pixel once; for
// regular rectangles where inner covers, on each of its rows, a part of
// outer's span on that row.
void drawBorderedBox(Canvas& canvas, const BackdropRect& outer, const BackdropRect& inner);

}  // namespace plomir
