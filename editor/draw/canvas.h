#pragma once

#include <cstdint>

namespace plomir {

// The editor's pixel block: 0x00RRGGBB, row-major from the top row, rows
// packed with no padding. Stored little-endian that is blue, green, red, zero,
// which a top-down 32-bit bitmap takes as is.
//
// Drawing calls take layout coordinates; scale is how many canvas pixels one
// layout pixel spans on each side, so the same calls draw the frame k times
// larger. Shapes are computed at the canvas's own resolution, not enlarged.
//
// A canvas may hold only a band of a taller frame: rows [top, top + height)
// of it, top >= 0 and the band within the frame, pixels holding row top.
// Drawing calls still take the frame's coordinates, and every row outside the
// band is clipped as rows outside the frame are, so a band holds exactly those
// rows of the whole frame.
//
// It may hold only the columns [left, left + width) of those rows, for a part
// of the frame drawn on its own: rows are then width pixels apart and
// pixels + x is column x of row top (pixels + left its first pixel held), and
// pixels itself, left pixels before that one, must still lie in the caller's
// block. Columns outside are clipped as rows outside are.
struct Canvas {
  uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t scale = 1;
  int32_t top = 0;
  int32_t left = 0;
};

// One past the last frame row the canvas holds.
inline int64_t rowsEnd(const Canvas& canvas) { return static_cast<int64_t>(canvas.top) + canvas.height; }

// One past the last frame column it holds.
inline int64_t columnsEnd(const Canvas& canvas) { return static_cast<int64_t>(canvas.left) + canvas.width; }

// The pixels of frame row y, which the canvas must hold, indexed by frame column.
inline uint32_t* rowPixels(Canvas& canvas, int64_t y) {
  return canvas.pixels + (y - canvas.top) * static_cast<int64_t>(canvas.width);
}

// Layout pixels x in [x0, x1), y in [y0, y1).
struct LayoutRect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};

// The parts of a outside b, at most four rectangles, written to out; the
// count returned.
int32_t rectOutside(const LayoutRect& a, const LayoutRect& b, LayoutRect out[4]);

inline constexpr int32_t kMaxDrawScale = 4;

// The scale drawing uses: canvas.scale held within [1, kMaxDrawScale].
inline int32_t drawScale(const Canvas& canvas) {
  if (canvas.scale > kMaxDrawScale) return kMaxDrawScale;
  return canvas.scale > 1 ? canvas.scale : 1;
}

// A layout coordinate in canvas pixels. Coordinates are first held within
// +-2^40, far beyond any canvas, so the product stays in range.
inline int64_t toCanvasPixels(int64_t v, int32_t scale) {
  constexpr int64_t kFar = int64_t{1} << 40;
  if (v > kFar) v = kFar;
  if (v < -kFar) v = -kFar;
  return v * scale;
}

// Whether layout rows [y0, y1), at the canvas's scale, meet the rows it
// holds: what lies wholly outside them can be passed over unseen.
inline bool layoutRowsMeet(const Canvas& canvas, int64_t y0, int64_t y1) {
  const int32_t k = drawScale(canvas);
  return toCanvasPixels(y1, k) > canvas.top && toCanvasPixels(y0, k) < rowsEnd(canvas);
}

// The same for layout columns [x0, x1).
inline bool layoutColumnsMeet(const Canvas& canvas, int64_t x0, int64_t x1) {
  const int32_t k = drawScale(canvas);
  return toCanvasPixels(x1, k) > canvas.left && toCanvasPixels(x0, k) < columnsEnd(canvas);
}

inline constexpr int32_t kEditorWidth = 1024;
inline constexpr int32_t kEditorHeight = 680;

inline constexpr uint32_t kColorBackground = 0x0B1016;
inline constexpr uint32_t kColorPanel = 0x111B24;
inline constexpr uint32_t kColorTrack = 0x223541;
inline constexpr uint32_t kColorInk = 0xDAE8ED;
inline constexpr uint32_t kColorDim = 0x788D9A;
inline constexpr uint32_t kColorAccent = 0x65E3C0;
inline constexpr uint32_t kColorWarn = 0xF3A66D;
inline constexpr uint32_t kColorButtonOn = 0x244238;
inline constexpr uint32_t kColorButtonOff = 0x1A2934;
inline constexpr uint32_t kColorRandomHover = 0x243F3C;
inline constexpr uint32_t kColorRandomPressed = 0x31584F;
inline constexpr uint32_t kColorGrid = 0x182A35;
inline constexpr uint32_t kColorMeshRow = 0x347B77;
inline constexpr uint32_t kColorMeshColumn = 0x255454;
inline constexpr uint32_t kColorMeshCrack = 0x955D43;
inline constexpr uint32_t kColorNode = 0x76BBAA;
inline constexpr uint32_t kColorCrosshair = 0x315F61;
inline constexpr uint32_t kColorHalo = 0x254D4C;
inline constexpr uint32_t kColorKnobRim = 0x1B2A35;
inline constexpr uint32_t kColorKnobFace = 0x16232E;
inline constexpr uint32_t kColorListBorder = 0x304951;
inline constexpr uint32_t kColorListBody = 0x13252D;
inline constexpr uint32_t kColorListSelected = 0x23423D;

// Every write is clipped to the canvas; nothing outside it is touched.
// The layout pixel: a scale x scale block.
void putPixel(Canvas& canvas, int32_t x, int32_t y, uint32_t color);
// Fills x in [x0, x1) and y in [y0, y1) of the layout; empty when x1 <= x0 or y1 <= y0.
void fillSpans(Canvas& canvas, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t color);
// The same with wide bounds, for callers whose sums may leave the 32-bit range.
void fillSpansWide(Canvas& canvas, int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t color);
// The same in canvas pixels, whatever the scale: for shapes computed at the
// canvas's resolution.
void fillPixelSpans(Canvas& canvas, int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t color);

}  // namespace plomir
