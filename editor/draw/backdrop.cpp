/*
 * Paints the frame's boxes row by row instead of box by box. Layout rectangles become canvas
 * pixels once, before the row loop; on each row the rounded outlines then give column spans, which
 * are filled from left to right. Both drawing calls share one step for a bordered row, and writes
 * go through fillPixelSpans, which clips the columns.
 */
#include "editor/draw/backdrop.h"

#include "editor/draw/primitives.h"

namespace plomir {

namespace {

struct ScaledRect {
  PixelRect pixels;
  uint32_t color;
};

ScaledRect scaled(const Canvas& canvas, const BackdropRect& rect) {
  return {roundedRectPixels(canvas, rect.x, rect.y, rect.w, rect.h, rect.radius), rect.color};
}

bool rowSpan(const ScaledRect& rect, int64_t row, int64_t& x0, int64_t& x1) {
  const PixelRect& p = rect.pixels;
  return roundedRectRowSpan(p.x, p.y, p.w, p.h, p.radius, row, x0, x1);
}

void fillRow(Canvas& canvas, int64_t row, int64_t a, int64_t b, uint32_t color) {
  fillPixelSpans(canvas, a, b, row, row + 1, color);
}

// [c, d) must lie within [a, b), or a border fill would leave the outline. On row 200 at scale 1
// the gesture panel has [24, 654) around [25, 653), so one border column stays on each side.
void fillBordered(Canvas& canvas, const ScaledRect& outer, const ScaledRect& inner, int64_t row, int64_t a,
                  int64_t b) {
  int64_t c = 0, d = 0;
  if (rowSpan(inner, row, c, d)) {
    fillRow(canvas, row, a, c, outer.color);
    fillRow(canvas, row, c, d, inner.color);
    fillRow(canvas, row, d, b, outer.color);
  } else {
    fillRow(canvas, row, a, b, outer.color);
  }
}

}  // namespace

void drawBorderedBox(Canvas& canvas, const BackdropRect& outerRect, const BackdropRect& innerRect) {
  const ScaledRect outer = scaled(canvas, outerRect), inner = scaled(canvas, innerRect);
  const int64_t top = outer.pixels.y, bottom = top + outer.pixels.h;
  const int64_t rowEnd = bottom < rowsEnd(canvas) ? bottom : rowsEnd(canvas);
  for (int64_t row = top < canvas.top ? canvas.top : top; row < rowEnd; ++row) {
    int64_t a = 0, b = 0;
    if (rowSpan(outer, row, a, b)) fillBordered(canvas, outer, inner, row, a, b);
  }
}

void drawBackdrop(Canvas& canvas) {
  ScaledRect rects[5];
  for (int32_t i = 0; i < 5; ++i) rects[i] = scaled(canvas, kBackdropRects[i]);
  const ScaledRect body = scaled(canvas, kGestureBody);
  for (int64_t row = canvas.top; row < rowsEnd(canvas); ++row) {
    int64_t cursor = 0;
    for (int32_t i = 0; i < 5; ++i) {
      int64_t a = 0, b = 0;
      if (!rowSpan(rects[i], row, a, b)) continue;
      fillRow(canvas, row, cursor, a, kColorBackground);
      if (i == kBorderedBackdrop) {
        fillBordered(canvas, rects[i], body, row, a, b);
      } else {
        fillRow(canvas, row, a, b, rects[i].color);
      }
      // One past the last column painted, which is why the rects must come in left to right order.
      // Row 200 at scale 1 gets background in [0, 24), [654, 674) and [1000, 1024).
      cursor = b;
    }
    fillRow(canvas, row, cursor, columnsEnd(canvas), kColorBackground);
  }
}

}  // namespace plomir
