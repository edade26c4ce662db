#include "editor/draw/knob.h"

#include "editor/draw/font.h"
#include "editor/draw/primitives.h"
#include "module/numerics.h"
#include "params/value_text.h"

namespace plomir {

void drawKnob(Canvas& canvas, const KnobSpec& spec, double value) {
  const int32_t cx = spec.centerX;
  const int32_t cy = spec.centerY;
  const int32_t r = spec.radius;
  const uint32_t color = spec.paramId == kParamFracture ? kColorWarn : kColorAccent;
  // The arc's pen reaches r + 9 above the centre, the value's text ends r + 47
  // below it: a knob beyond those rows needs no text formatted.
  const int64_t reach = r < 0 ? -static_cast<int64_t>(r) : r;
  if (!layoutRowsMeet(canvas, cy - reach - 16, cy + reach + 64)) return;

  // The arc's pen, the discs and the pointer (r - 11 from the centre, pen
  // 3) lie within |r| + 14 of the centre for any radius.
  if (layoutColumnsMeet(canvas, cx - reach - 14, cx + reach + 15)) {
    // The full track, then the value arc over it. The value arc's segments are
    // the track's first segments drawn again, so the track is drawn only past
    // them: the same pixels, half the pen work.
    const int32_t lit = arcSegmentCount(value);
    drawArcSegments(canvas, cx, cy, r + 7, lit + 1, kArcSegments, kColorTrack, 3);
    drawArcSegments(canvas, cx, cy, r + 7, 1, lit, color, 3);

    if (r >= 0) fillDisc(canvas, cx, cy, r, kColorKnobRim);
    if (r > 2) fillDisc(canvas, cx, cy, r - 3, kColorKnobFace);

    // The pointer follows the unclamped value to where an unbroken arc would end.
    const double a = (value * 1.5 + 0.75) * 3.141592653589793;
    const double s = fastSin(a);
    const double c = fastSin(a + 1.57079632679);
    const double outer = r - 3;
    const double inner = r - 11;
    drawLine(canvas, c * inner + cx, s * inner + cy, c * outer + cx, s * outer + cy, color, 3);
  }

  char text[64];
  formatParamValue(spec.paramId, value, text);
  if (spec.caption != nullptr) {
    drawText(canvas, cx - textWidth(textLength(spec.caption), 1, 1) / 2, cy + r + 17, spec.caption, kColorDim, 1, 1);
  }
  drawText(canvas, cx - textWidth(textLength(text), 2, 1) / 2, cy + r + 33, text, kColorInk, 2, 1);
}

}  // namespace plomir
