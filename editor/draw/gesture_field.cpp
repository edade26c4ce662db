#include "editor/draw/gesture_field.h"

#include "editor/draw/editor_frame.h"
#include "editor/draw/font.h"
#include "editor/draw/primitives.h"
#include "module/numerics.h"
#include "params/param_table.h"

namespace plomir {

namespace {

// The edges are 588 columns and 230 rows apart, which the grid divides exactly (12 * 49 and 5 *
// 46). The crosshair scales by the same 588 and 230, so these numbers must change together.
constexpr int32_t kFieldLeft = 45;
constexpr int32_t kFieldRight = 633;  // inclusive
constexpr int32_t kFieldTop = 180;
constexpr int32_t kFieldBottom = 410;  // inclusive
constexpr int32_t kColumns = 9;
constexpr int32_t kRows = 6;

// Each row's share of a half sine across the lattice.
constexpr double kRowWeight[kRows] = {0.0, 0.5877852517112511, 0.9510565127455212,
                                      0.951056513854828, 0.5877852546154546, 3.589792907376932e-9};
constexpr double kRestY[kRows] = {197.0, 236.2, 275.4, 314.6, 353.8, 393.0};

struct Point {
  double x;
  double y;
};


// Gives each node a fixed level from 0 to 12/13, scattered over the lattice, so cracks spread node
// by node as the threshold grows and never flicker between frames. At 0.325 the levels up to 4/13
// crack; at 0 none does, since the comparison is strict.
bool isCracked(int32_t c, int32_t r, double threshold) {
  const double level = static_cast<double>((11 * r + 7 * c) % 13) / 13.0;
  return threshold > level;
}

void drawLabel(Canvas& canvas, int32_t x, int32_t y, const char* word, double number) {
  char text[32];
  int32_t n = 0;
  while (word[n] != 0) {
    text[n] = word[n];
    ++n;
  }
  // integerText is promised kNumberTextSize bytes, so word may be at most 16 characters long.
  integerText(number, text + n);
  drawText(canvas, x, y, text, kColorDim, 1, 1);
}

// The nodes, bent by push and pressed by force, and the mesh between them,
// cracked by force and fracture.
void drawLattice(Canvas& canvas, double push, double force, double fracture) {
  Point nodes[kColumns][kRows];
  for (int32_t c = 0; c < kColumns; ++c) {
    const double q = static_cast<double>(c) * 0.125;
    const double columnWeight = fastSin(q * 3.14159265);
    const double ripple = fastSin(q * 6.2831853 + 1.8 * push);
    for (int32_t r = 0; r < kRows; ++r) {
      const double weight = columnWeight * kRowWeight[r];
      nodes[c][r].x = push * weight * 53.0 + (q * 536.0 + 71.0);
      nodes[c][r].y = weight * force * 29.0 * ripple + kRestY[r];
    }
  }

  const double threshold = force * fracture * 0.65;
  for (int32_t c = 0; c < kColumns; ++c) {
    for (int32_t r = 0; r < kRows; ++r) {
      const Point m = nodes[c][r];
      const bool cracked = isCracked(c, r, threshold);
      if (c < kColumns - 1) {
        const Point e = nodes[c + 1][r];
        if (cracked) {
          drawLine(canvas, m.x, m.y, (e.x - m.x) * 0.35 + m.x, (e.y - m.y) * 0.35 + m.y, kColorWarn, 2);
          drawLine(canvas, (e.x - m.x) * 0.64 + m.x, (e.y - m.y) * 0.64 + m.y, e.x, e.y, kColorWarn, 2);
        } else {
          drawLine(canvas, m.x, m.y, e.x, e.y, kColorMeshRow, 2);
        }
      }
      if (r < kRows - 1) {
        const Point d = nodes[c][r + 1];
        drawLine(canvas, m.x, m.y, d.x, d.y, cracked ? kColorMeshCrack : kColorMeshColumn, 1);
      }
      if (cracked) {
        fillDisc(canvas, truncatePosition(m.x), truncatePosition(m.y), 3, kColorWarn);
      } else {
        fillDisc(canvas, truncatePosition(m.x), truncatePosition(m.y), 2, kColorNode);
      }
    }
  }
}

}  // namespace

FieldPoint gestureFieldPoint(const double* values) {
  return {kFieldLeft + truncatePosition(values[kParamBend] * 588.0),
          kFieldTop + truncatePosition((1.0 - values[kParamForce]) * 230.0)};
}

// The vertical line spans the field's rows, the horizontal one its columns,
// and the halo reaches 11 beyond the point on either axis.
int32_t crosshairReach(FieldPoint point, LayoutRect out[8]) {
  const LayoutRect down = {point.x - 12, kFieldTop - 12, point.x + 13, kFieldBottom + 18};
  const LayoutRect across = {kFieldLeft - 12, point.y - 12, kFieldRight + 13, point.y + 13};
  const int32_t n = rectOutside(down, kLatticeReach, out);
  return n + rectOutside(across, kLatticeReach, out + n);
}

void drawGestureField(Canvas& canvas, const double* values) {
  const double bend = values[kParamBend];
  const double force = values[kParamForce];
  const double fracture = values[kParamFracture];
  const double push = bend * 2.0 - 1.0;
  // From the captions above the lattice to the labels below it, and from the
  // halo's reach left of the field to its reach right of it: with bend and
  // force in range the nodes move at most 29 rows off their rest and stay
  // between the field's sides.
  const bool inRange = bend >= 0.0 && bend <= 1.0 && force >= 0.0 && force <= 1.0;
  if (inRange && !(layoutRowsMeet(canvas, 150, 440) && layoutColumnsMeet(canvas, 30, 650))) return;

  for (int32_t i = 0; i <= 12; ++i) {
    const int32_t x = kFieldLeft + 49 * i;
    fillSpans(canvas, x, x + 1, kFieldTop, kFieldBottom + 1, kColorGrid);
  }
  for (int32_t j = 0; j <= 5; ++j) {
    const int32_t y = kFieldTop + 46 * j;
    fillSpans(canvas, kFieldLeft, kFieldRight + 1, y, y + 1, kColorGrid);
  }

  // Bend and force in range keep the lattice in its rectangle.
  if (!inRange || (layoutRowsMeet(canvas, kLatticeReach.y0, kLatticeReach.y1) &&
                   layoutColumnsMeet(canvas, kLatticeReach.x0, kLatticeReach.x1))) {
    drawLattice(canvas, push, force, fracture);
  }

  const FieldPoint point = gestureFieldPoint(values);
  const int32_t mx = point.x, my = point.y;
  fillSpans(canvas, mx, mx + 1, kFieldTop, kFieldBottom + 1, kColorCrosshair);
  fillSpans(canvas, kFieldLeft, kFieldRight + 1, my, my + 1, kColorCrosshair);
  fillDisc(canvas, mx, my, 11, kColorHalo);
  fillDisc(canvas, mx, my, 6, kColorAccent);
  fillDiamond(canvas, mx, my, kColorInk);

  drawText(canvas, 45, 162, "PULL", kColorDim, 1, 1);
  drawText(canvas, 594, 162, "PUSH", kColorDim, 1, 1);
  drawLabel(canvas, 48, 419, "BEND ", clamp01(bend) * 200.0 - 100.0);
  drawLabel(canvas, 529, 419, "FORCE ", clamp01(force) * 100.0);
}

}  // namespace plomir
