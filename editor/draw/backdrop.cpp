#include "editor/draw/backdrop.h"

#include "editor/draw/primitives.h"

namespace plomir {

namespace {

bool rowSpan(const BackdropRect& rect, int64_t row, int64_t& x0, int64_t& x1) {
  return roundedRectRowSpan(rect.x, rect.y, rect.w, rect.h, rect.radius, row, x0, x1);
}

void fillBordered(Canvas& canvas, const BackdropRect& outer, const BackdropRect& inner, int64_t row, int64_t a,
                  int64_t b) {
  int64_t c = 0, d = 0;
  if (rowSpan(inner, row, c, d)) {
    fillSpansWide(canvas, a, c, row, row + 1, outer.color);
    fillSpansWide(canvas, c, d, row, row + 1, inner.color);
    fillSpansWide(canvas, d, b, row, row + 1, outer.color);
  } else {
    fillSpansWide(canvas, a, b, row, row + 1, outer.color);
  }
}

}  // namespace

void drawBorderedBox(Canvas& canvas, const BackdropRect& outer, const BackdropRect& inner) {
  const int64_t rowEnd = static_cast<int64_t>(outer.y) + outer.h < canvas.height
                             ? static_cast<int64_t>(outer.y) + outer.h
                             : canvas.height;
  for (int64_t row = outer.y < 0 ? 0 : outer.y; row < rowEnd; ++row) {
    int64_t a = 0, b = 0;
    if (rowSpan(outer, row, a, b)) fillBordered(canvas, outer, inner, row, a, b);
  }
}

void drawBackdrop(Canvas& canvas) {
  for (int64_t row = 0; row < canvas.height; ++row) {
    int64_t cursor = 0;
    for (int32_t i = 0; i < 5; ++i) {
      const BackdropRect& rect = kBackdropRects[i];
      int64_t a = 0, b = 0;
      if (!rowSpan(rect, row, a, b)) continue;
      fillSpansWide(canvas, cursor, a, row, row + 1, kColorBackground);
      if (i == kBorderedBackdrop) {
        fillBordered(canvas, rect, kGestureBody, row, a, b);
      } else {
        fillSpansWide(canvas, a, b, row, row + 1, rect.color);
      }
      cursor = b;
    }
    fillSpansWide(canvas, cursor, canvas.width, row, row + 1, kColorBackground);
  }
}

}  // namespace plomir
