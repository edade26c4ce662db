#include "editor/draw/primitives.h"

#include "editor/draw/font.h"
#include "module/numerics.h"

namespace plomir {

namespace {

// Largest h with h * h <= t.
int64_t floorSqrt(uint64_t t) {
  uint64_t result = 0;
  uint64_t bit = uint64_t{1} << 62;
  while (bit > t) bit >>= 2;
  while (bit != 0) {
    if (t >= result + bit) {
      t -= result + bit;
      result = (result >> 1) + bit;
    } else {
      result >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<int64_t>(result);
}

// Truncation toward zero, saturated to the 32-bit range so far-away points
// stay far away instead of wrapping; false for NaN.
bool truncateToPixel(double v, int64_t& out) {
  if (!(v == v)) return false;
  if (v >= 2147483647.0) {
    out = 2147483647;
  } else if (v <= -2147483648.0) {
    out = -2147483648LL;
  } else {
    out = static_cast<int64_t>(v);
  }
  return true;
}

int32_t clampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The line walk for a pen that stays inside the canvas: the same steps, with
// the pen written straight into the block. origin is the pen's top-left pixel
// at the start point.
template <int kPen>
void walkInside(uint32_t* origin, int64_t stride, int64_t dx, int64_t dy, int64_t sx, int64_t sy, uint32_t color) {
  const int64_t stepY = sy * stride;
  int64_t err = dx + dy;
  int64_t x = 0, y = 0;
  const int64_t endX = sx * dx, endY = -sy * dy;
  uint32_t* p = origin;
  for (;;) {
    uint32_t* row = p;
    for (int r = 0; r < kPen; ++r, row += stride) {
      for (int c = 0; c < kPen; ++c) row[c] = color;
    }
    if (x == endX && y == endY) return;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
      p += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
      p += stepY;
    }
  }
}

// The same walk for wider pens: the pen is laid down whole once, then each
// step paints only the column and row it newly covers. The union of the pen's
// squares is the same; the work per step is the pen's side, not its area.
void walkInsideWide(uint32_t* origin, int64_t stride, int64_t dx, int64_t dy, int64_t sx, int64_t sy, uint32_t color,
                    int64_t pen) {
  uint32_t* p = origin;
  for (int64_t r = 0; r < pen; ++r) {
    for (int64_t c = 0; c < pen; ++c) p[r * stride + c] = color;
  }
  const int64_t stepY = sy * stride;
  const int64_t columnOffset = sx > 0 ? pen - 1 : 0;
  const int64_t rowOffset = sy > 0 ? (pen - 1) * stride : 0;
  int64_t err = dx + dy;
  int64_t x = 0, y = 0;
  const int64_t endX = sx * dx, endY = -sy * dy;
  while (x != endX || y != endY) {
    const int64_t e2 = 2 * err;
    const bool stepsX = e2 >= dy;
    const bool stepsY = e2 <= dx;
    if (stepsX) {
      err += dy;
      x += sx;
      p += sx;
    }
    if (stepsY) {
      err += dx;
      y += sy;
      p += stepY;
    }
    if (stepsX) {
      uint32_t* column = p + columnOffset;
      for (int64_t r = 0; r < pen; ++r, column += stride) *column = color;
    }
    if (stepsY) {
      uint32_t* row = p + rowOffset;
      for (int64_t c = 0; c < pen; ++c) row[c] = color;
    }
  }
}

// The disc of pixels within r of the pixel (cx, cy), in canvas pixels.
void fillPixelDisc(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, uint32_t color) {
  if (r < 0) return;
  const int64_t radius = r;
  if (cx + radius < canvas.left || cx - radius >= columnsEnd(canvas)) return;
  const int64_t rr = radius * radius;
  int64_t dyStart = -radius;
  int64_t dyEnd = radius;
  // Only the rows that can land on the canvas are visited.
  if (dyStart < canvas.top - static_cast<int64_t>(cy)) dyStart = canvas.top - static_cast<int64_t>(cy);
  if (dyEnd > rowsEnd(canvas) - 1 - cy) dyEnd = rowsEnd(canvas) - 1 - cy;
  if (dyEnd < dyStart) return;
  int64_t h = floorSqrt(static_cast<uint64_t>(rr - dyStart * dyStart));
  for (int64_t dy = dyStart; dy <= dyEnd; ++dy) {
    const int64_t t = rr - dy * dy;
    while ((h + 1) * (h + 1) <= t) ++h;
    while (h * h > t) --h;
    fillPixelSpans(canvas, cx - h, cx + h + 1, cy + dy, cy + dy + 1, color);
  }
}

// Shapes at a scale are centred on the middle of their layout pixel's block,
// so they are measured in half canvas pixels: the pixel p has its centre at
// 2p + 1. This fills the pixels of the row whose centres lie within h of c2.
void fillCentredSpan(Canvas& canvas, int64_t row, int64_t c2, int64_t h, uint32_t color) {
  fillPixelSpans(canvas, (c2 - h) >> 1, ((c2 + h - 1) >> 1) + 1, row, row + 1, color);
}

// The rows q whose centres lie within reach of c2, held to the canvas.
bool centredRows(const Canvas& canvas, int64_t c2, int64_t reach, int64_t& first, int64_t& last) {
  first = (c2 - reach) >> 1;
  last = (c2 + reach - 1) >> 1;
  if (first < canvas.top) first = canvas.top;
  if (last > rowsEnd(canvas) - 1) last = rowsEnd(canvas) - 1;
  return first <= last;
}

// Every pixel whose centre lies within r2 of (c2x, c2y), all in half pixels;
// r2 is at most 2^28, so the squares stay in range.
void fillHalfPixelDisc(Canvas& canvas, int64_t c2x, int64_t c2y, int64_t r2, uint32_t color) {
  // A column a part of the frame does not hold is passed over unseen, as rows are.
  if (c2x + r2 < 2 * static_cast<int64_t>(canvas.left) || c2x - r2 > 2 * columnsEnd(canvas)) return;
  int64_t first = 0, last = 0;
  if (!centredRows(canvas, c2y, r2, first, last)) return;
  const int64_t rr = r2 * r2;
  int64_t d = 2 * first + 1 - c2y;
  int64_t h = floorSqrt(static_cast<uint64_t>(rr - d * d));
  for (int64_t q = first; q <= last; ++q, d += 2) {
    const int64_t t = rr - d * d;
    while ((h + 1) * (h + 1) <= t) ++h;
    while (h * h > t) --h;
    fillCentredSpan(canvas, q, c2x, h, color);
  }
}

// The rounded rectangle in canvas pixels; see drawRoundedRect.
void pixelRoundedRect(Canvas& canvas, const PixelRect& rect, uint32_t color) {
  const int32_t x = rect.x, y = rect.y, w = rect.w, h = rect.h, radius = rect.radius;
  const int64_t x0 = x, y0 = y, r = radius;
  if (isRegularRoundedRect(w, h, radius)) {
    if (x0 + w <= canvas.left || x0 >= columnsEnd(canvas)) return;
    // The two bands and four discs form one span per row, so every pixel is
    // written once instead of up to three times.
    const int64_t rowEnd = y0 + h < rowsEnd(canvas) ? y0 + h : rowsEnd(canvas);
    for (int64_t row = y0 < canvas.top ? canvas.top : y0; row < rowEnd; ++row) {
      int64_t a = 0, b = 0;
      roundedRectRowSpan(x, y, w, h, radius, row, a, b);
      fillPixelSpans(canvas, a, b, row, row + 1, color);
    }
    return;
  }
  fillPixelSpans(canvas, x0 + r, x0 + w - r, y0, y0 + h, color);
  fillPixelSpans(canvas, x0, x0 + w, y0 + r, y0 + h - r, color);
  if (radius < 0) return;
  const int32_t left = clampToInt32(x0 + r);
  const int32_t right = clampToInt32(x0 + w - r - 1);
  const int32_t top = clampToInt32(y0 + r);
  const int32_t bottom = clampToInt32(y0 + h - r - 1);
  fillPixelDisc(canvas, left, top, radius, color);
  fillPixelDisc(canvas, right, top, radius, color);
  fillPixelDisc(canvas, left, bottom, radius, color);
  fillPixelDisc(canvas, right, bottom, radius, color);
}

// A layout position held within +-2^28 before scaling, so that four times it
// still fits 32 bits; farther positions are off every canvas either way.
int64_t nearLayout(int64_t v) {
  constexpr int64_t kNear = int64_t{1} << 28;
  if (v > kNear) return kNear;
  return v < -kNear ? -kNear : v;
}

}  // namespace

int32_t truncatePosition(double v) {
  if (!(v == v)) return 0;
  if (v >= 1e9) return 1000000000;
  if (v <= -1e9) return -1000000000;
  return static_cast<int32_t>(v);
}

void fillDisc(Canvas& canvas, int32_t cx, int32_t cy, int32_t r, uint32_t color) {
  const int64_t k = drawScale(canvas);
  if (k == 1) return fillPixelDisc(canvas, cx, cy, r, color);
  if (r < 0) return;
  const int64_t radius = r < kMaxScaledRadius ? r : kMaxScaledRadius;
  fillHalfPixelDisc(canvas, (2 * static_cast<int64_t>(cx) + 1) * k, (2 * static_cast<int64_t>(cy) + 1) * k,
                    2 * radius * k, color);
}

// |dx| + |dy| <= 2 is, in half pixels of the block, a distance of at most 5
// (the sum of two even offsets): the same rule at every scale.
void fillDiamond(Canvas& canvas, int32_t cx, int32_t cy, uint32_t color) {
  const int64_t k = drawScale(canvas);
  const int64_t c2x = (2 * static_cast<int64_t>(cx) + 1) * k, c2y = (2 * static_cast<int64_t>(cy) + 1) * k;
  const int64_t reach = 5 * k;
  int64_t first = 0, last = 0;
  if (!centredRows(canvas, c2y, reach, first, last)) return;
  for (int64_t q = first; q <= last; ++q) {
    const int64_t d = 2 * q + 1 - c2y;
    fillCentredSpan(canvas, q, c2x, reach - (d < 0 ? -d : d), color);
  }
}

PixelRect roundedRectPixels(const Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius) {
  const int32_t k = drawScale(canvas);
  if (k == 1) return {x, y, w, h, radius};
  const int64_t x0 = nearLayout(x), y0 = nearLayout(y);
  const int64_t x1 = nearLayout(static_cast<int64_t>(x) + w), y1 = nearLayout(static_cast<int64_t>(y) + h);
  int64_t r = radius < kMaxScaledRadius ? radius : kMaxScaledRadius;
  if (r < -kMaxScaledRadius) r = -kMaxScaledRadius;
  return {static_cast<int32_t>(x0 * k), static_cast<int32_t>(y0 * k), static_cast<int32_t>((x1 - x0) * k),
          static_cast<int32_t>((y1 - y0) * k), static_cast<int32_t>(r * k)};
}

bool roundedRectRowSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, int64_t row, int64_t& x0,
                        int64_t& x1) {
  const int64_t r = radius, top = static_cast<int64_t>(y) + r, bottom = static_cast<int64_t>(y) + h - r - 1;
  if (row < y || row >= static_cast<int64_t>(y) + h) return false;
  if (row >= top && row <= bottom) {
    x0 = x;
    x1 = static_cast<int64_t>(x) + w;
  } else {
    const int64_t d = row < top ? top - row : row - bottom;
    const int64_t half = floorSqrt(static_cast<uint64_t>(r * r - d * d));
    x0 = static_cast<int64_t>(x) + r - half;
    x1 = static_cast<int64_t>(x) + w - r + half;
  }
  return true;
}

void drawRoundedRect(Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, uint32_t color) {
  pixelRoundedRect(canvas, roundedRectPixels(canvas, x, y, w, h, radius), color);
}

namespace {

// The walk between canvas pixels with a pen of side t whose top-left corner
// sits lead pixels above and left of each point.
void pixelLine(Canvas& canvas, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t lead, int64_t t,
               uint32_t color) {
  // A line whose pen never reaches the canvas changes nothing.
  const int64_t minX = (x0 < x1 ? x0 : x1) - lead, maxX = (x0 < x1 ? x1 : x0) - lead + t;
  const int64_t minY = (y0 < y1 ? y0 : y1) - lead, maxY = (y0 < y1 ? y1 : y0) - lead + t;
  if (maxX <= canvas.left || maxY <= canvas.top || minX >= columnsEnd(canvas) || minY >= rowsEnd(canvas)) return;

  const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
  const int64_t dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
  const int64_t sx = x0 < x1 ? 1 : -1;
  const int64_t sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = x0, y = y0;

  if (minX >= canvas.left && minY >= canvas.top && maxX <= columnsEnd(canvas) && maxY <= rowsEnd(canvas)) {
    uint32_t* origin = rowPixels(canvas, y0 - lead) + (x0 - lead);
    switch (t) {
      case 1: return walkInside<1>(origin, canvas.width, dx, dy, sx, sy, color);
      case 2: return walkInside<2>(origin, canvas.width, dx, dy, sx, sy, color);
      case 3: return walkInside<3>(origin, canvas.width, dx, dy, sx, sy, color);
      default: return walkInsideWide(origin, canvas.width, dx, dy, sx, sy, color, t);
    }
  }

  for (;;) {
    fillPixelSpans(canvas, x - lead, x - lead + t, y - lead, y - lead + t, color);
    if (x == x1 && y == y1) break;
    // The walk never turns back, so once the pen has left the canvas in the
    // direction of travel nothing further can land on it.
    if ((sx > 0 ? x - lead >= columnsEnd(canvas) : x - lead + t <= canvas.left) ||
        (sy > 0 ? y - lead >= rowsEnd(canvas) : y - lead + t <= canvas.top)) {
      break;
    }
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

// At a scale the end points are placed at the canvas's resolution and the pen
// is the layout pen's block, led by the same number of layout pixels.
void drawLine(Canvas& canvas, double fx0, double fy0, double fx1, double fy1, uint32_t color, int32_t thickness) {
  if (thickness <= 0) return;  // the walk would plot nothing
  const int32_t k = drawScale(canvas);
  int64_t x0, y0, x1, y1;
  if (!truncateToPixel(fx0 * k, x0) || !truncateToPixel(fy0 * k, y0) || !truncateToPixel(fx1 * k, x1) ||
      !truncateToPixel(fy1 * k, y1)) {
    return;
  }
  pixelLine(canvas, x0, y0, x1, y1, static_cast<int64_t>(thickness / 2) * k, static_cast<int64_t>(thickness) * k,
            color);
}

namespace {

// The arc's 101 points on the unit circle; the same for every arc, so they
// are computed once instead of 202 sines per arc.
struct ArcUnit {
  double cosine[kArcSegments + 1];
  double sine[kArcSegments + 1];
};

const ArcUnit& arcUnit() {
  static const ArcUnit unit = [] {
    ArcUnit u{};
    for (int32_t i = 0; i <= kArcSegments; ++i) {
      const double a = (static_cast<double>(i) * 1.5 / 100.0 + 0.75) * 3.141592653589793;
      u.cosine[i] = fastSin(a + 1.570796326794897);
      u.sine[i] = fastSin(a);
    }
    return u;
  }();
  return unit;
}

}  // namespace

int32_t arcSegmentCount(double value) { return static_cast<int32_t>(clamp01(value) * 100.0); }

void drawArcSegments(Canvas& canvas, int32_t cx, int32_t cy, int32_t radius, int32_t first, int32_t last,
                     uint32_t color, int32_t thickness) {
  if (first < 1) first = 1;
  if (last > kArcSegments) last = kArcSegments;
  // Every segment lies within the radius, widened by the pen, of the centre.
  const int64_t size = radius;
  const int64_t reach = (size < 0 ? -size : size) + thickness + 1;
  if (!layoutRowsMeet(canvas, cy - reach, cy + reach + 1) || !layoutColumnsMeet(canvas, cx - reach, cx + reach + 1)) {
    return;
  }
  const ArcUnit& unit = arcUnit();
  const double r = radius;
  const double ox = cx;
  const double oy = cy;
  for (int32_t i = first; i <= last; ++i) {
    drawLine(canvas, unit.cosine[i - 1] * r + ox, unit.sine[i - 1] * r + oy, unit.cosine[i] * r + ox,
             unit.sine[i] * r + oy, color, thickness);
  }
}

void drawArc(Canvas& canvas, int32_t cx, int32_t cy, int32_t radius, double value, uint32_t color, int32_t thickness) {
  drawArcSegments(canvas, cx, cy, radius, 1, arcSegmentCount(value), color, thickness);
}

void drawToggleButton(Canvas& canvas, int32_t x, int32_t y, int32_t w, const char* label, bool on, uint32_t accent) {
  drawRoundedRect(canvas, x, y, w, 32, 5, on ? kColorButtonOn : kColorButtonOff);
  const int64_t x0 = x, y0 = y;
  int64_t shift = 0;
  uint32_t labelColor = kColorDim;
  if (on) {
    fillSpansWide(canvas, x0 + 8, x0 + 11, y0 + 10, y0 + 22, accent);
    labelColor = accent;
    shift = 3;
  }
  if (label == nullptr) return;
  const int64_t tw = textWidth(textLength(label), 1, 1);
  drawText(canvas, clampToInt32(x0 + shift + w / 2 - tw / 2), clampToInt32(y0 + 12), label, labelColor, 1, 1);
}

}  // namespace plomir
