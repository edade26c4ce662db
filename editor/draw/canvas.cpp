/*
 * Clips and fills rectangles, and cuts one layout rectangle by another. Layout fills scale their
 * bounds and end in fillPixelSpans, which clips; putPixel at scale 1 tests the bounds itself and
 * writes straight to the row. The cutting touches no canvas.
 */
#include "editor/draw/canvas.h"

namespace plomir {

int32_t rectOutside(const LayoutRect& a, const LayoutRect& b, LayoutRect out[4]) {
  int32_t n = 0;
  const int32_t top = a.y0 > b.y0 ? a.y0 : b.y0, bottom = a.y1 < b.y1 ? a.y1 : b.y1;
  if (a.x1 <= b.x0 || a.x0 >= b.x1 || bottom <= top) {
    out[n++] = a;
    return n;
  }
  // The strips above and below take a's full width and the side pieces just the shared rows, so no
  // two overlap. {0, 0, 10, 10} less {3, 4, 6, 8} leaves {0, 0, 10, 4}, {0, 8, 10, 10}, {0, 4, 3,
  // 8} and {6, 4, 10, 8}.
  if (a.y0 < top) out[n++] = {a.x0, a.y0, a.x1, top};
  if (bottom < a.y1) out[n++] = {a.x0, bottom, a.x1, a.y1};
  if (a.x0 < b.x0) out[n++] = {a.x0, top, b.x0, bottom};
  if (b.x1 < a.x1) out[n++] = {b.x1, top, a.x1, bottom};
  return n;
}

void putPixel(Canvas& canvas, int32_t x, int32_t y, uint32_t color) {
  const int32_t k = drawScale(canvas);
  if (k > 1) return fillSpansWide(canvas, x, static_cast<int64_t>(x) + 1, y, static_cast<int64_t>(y) + 1, color);
  if (x < canvas.left || y < canvas.top || x >= columnsEnd(canvas) || y >= rowsEnd(canvas)) return;
  rowPixels(canvas, y)[x] = color;
}

void fillPixelSpans(Canvas& canvas, int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t color) {
  if (x0 < canvas.left) x0 = canvas.left;
  if (y0 < canvas.top) y0 = canvas.top;
  if (x1 > columnsEnd(canvas)) x1 = columnsEnd(canvas);
  if (y1 > rowsEnd(canvas)) y1 = rowsEnd(canvas);
  if (x1 <= x0 || y1 <= y0) return;
  const int64_t count = x1 - x0;
  // Formed after clipping, since only then is this pixel one the canvas holds.
  uint32_t* row = rowPixels(canvas, y0) + x0;
  for (int64_t y = y0; y < y1; ++y, row += canvas.width) {
    for (int64_t i = 0; i < count; ++i) row[i] = color;
  }
}

void fillSpansWide(Canvas& canvas, int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint32_t color) {
  const int32_t k = drawScale(canvas);
  if (k == 1) return fillPixelSpans(canvas, x0, x1, y0, y1, color);
  fillPixelSpans(canvas, toCanvasPixels(x0, k), toCanvasPixels(x1, k), toCanvasPixels(y0, k), toCanvasPixels(y1, k),
                 color);
}

void fillSpans(Canvas& canvas, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t color) {
  fillSpansWide(canvas, x0, x1, y0, y1, color);
}

}  // namespace plomir
