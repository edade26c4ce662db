/*
 * Pins the exact pixels that the drawing primitives leave on small canvases, from spans and discs
 * up to text, arcs and the toggle button. Tests draw on an OwnedCanvas, whose pixels start as
 * kUntouched, and read it back through touched(), at() or count(). Expected results come from
 * hand-counted tables, from a reference built of simpler primitives, or from the same shape drawn
 * whole and then shifted. Clipping is tested along the way, with some coordinates at the limits of
 * int32_t.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "editor/draw/canvas.h"
#include "editor/draw/font.h"
#include "editor/draw/primitives.h"

namespace plomir {
namespace {

using test::OwnedCanvas;
using Pixels = std::vector<std::pair<int32_t, int32_t>>;

// Must differ from OwnedCanvas::kUntouched, since touched() recognises a drawn pixel only by its
// changed colour.
constexpr uint32_t kInk = 0x00112233;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Touched pixels in row-major order.
Pixels touched(const OwnedCanvas& c) {
  // Callers rely on the scan order: front() and back() stand for the corners of a filled
  // rectangle, and the arc test runs a binary search over the result.
  Pixels out;
  for (int32_t y = 0; y < c.canvas.height; ++y) {
    for (int32_t x = 0; x < c.canvas.width; ++x) {
      if (c.at(x, y) != OwnedCanvas::kUntouched) out.emplace_back(x, y);
    }
  }
  return out;
}

TEST(FillSpans, HalfOpenAndClipped) {
  struct Case {
    int32_t x0, x1, y0, y1;
    int32_t count, minX, minY, maxX, maxY;
  };
  const Case cases[] = {
      {2, 5, 1, 3, 6, 2, 1, 4, 2},                          // [2,5) x [1,3)
      {3, 3, 0, 10, 0, 0, 0, 0, 0},                         // empty: b == a
      {5, 2, 0, 10, 0, 0, 0, 0, 0},                         // empty: b < a
      {-4, 2, -3, 1, 2, 0, 0, 1, 0},                        // clipped at the top-left
      {14, 40, 8, 30, 2 * 2, 14, 8, 15, 9},                 // clipped at the bottom-right
      {-100, -1, 0, 10, 0, 0, 0, 0, 0},                     // wholly left
      {16, 20, 0, 10, 0, 0, 0, 0, 0},                       // starts at the right edge
      {0, 16, 10, 11, 0, 0, 0, 0, 0},                       // starts at the bottom edge
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 160, 0, 0, 15, 9},
  };
  for (const Case& k : cases) {
    OwnedCanvas c(16, 10);
    // In the last case x1 - x0 does not fit in int32_t, so the range has to be clipped before any
    // width is taken; what remains is 16 * 10 = 160 pixels.
    fillSpans(c.canvas, k.x0, k.x1, k.y0, k.y1, kInk);
    const Pixels p = touched(c);
    ASSERT_EQ(static_cast<int32_t>(p.size()), k.count) << k.x0 << " " << k.x1 << " " << k.y0 << " " << k.y1;
    // An empty list has no front() or back() to compare. Otherwise they are the top-left and
    // bottom-right corners of the filled rectangle.
    if (k.count == 0) continue;
    EXPECT_EQ(p.front(), std::make_pair(k.minX, k.minY));
    EXPECT_EQ(p.back(), std::make_pair(k.maxX, k.maxY));
  }
}

TEST(PutPixel, WritesOnlyInside) {
  OwnedCanvas c(4, 3);
  // One step past each of the four sides, then the extremes of int32_t. The pixel (3, 2) below is
  // the last valid one of the 4 x 3 canvas.
  for (auto [x, y] : Pixels{{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT32_MIN, INT32_MAX}}) putPixel(c.canvas, x, y, kInk);
  EXPECT_TRUE(touched(c).empty());
  putPixel(c.canvas, 3, 2, kInk);
  EXPECT_EQ(touched(c), (Pixels{{3, 2}}));
}

TEST(FillDisc, PixelCountsAndClipping) {
  struct Case {
    int32_t cx, cy, r, count;
  };
  // The counts are the whole-number points with dx*dx + dy*dy <= r*r: radius 2 has rows of 1, 3,
  // 5, 3 and 1, so 13. Radius 1000000 squares to 10^12, beyond int32_t, and must still cover the
  // canvas. In the last case the bounding box reaches pixel (0, 0), but the circle itself does
  // not.
  const Case cases[] = {
      {10, 10, -1, 0}, {10, 10, 0, 1}, {10, 10, 1, 5}, {10, 10, 2, 13}, {10, 10, 3, 29}, {10, 10, 5, 81},
      {0, 0, 2, 6},        // a quarter disc plus the axes: dx, dy >= 0
      {-3, 10, 2, 0},      // wholly outside on the left
      {10, 23, 2, 1},      // only the topmost pixel reaches the last row
      {10, 10, 1000000, 22 * 22},
      {INT32_MAX, INT32_MAX, INT32_MAX, 0},
  };
  for (const Case& k : cases) {
    OwnedCanvas c(22, 22);
    fillDisc(c.canvas, k.cx, k.cy, k.r, kInk);
    EXPECT_EQ(c.count(kInk), k.count) << k.cx << " " << k.cy << " r " << k.r;
  }
}

TEST(FillDisc, RowsAreTheIntegerCircle) {
  OwnedCanvas c(11, 11);
  fillDisc(c.canvas, 5, 5, 3, kInk);
  // Half widths 0, 2, 2, 3, 2, 2, 0 for dy = -3..3 (dx*dx + dy*dy <= 9).
  const int32_t half[7] = {0, 2, 2, 3, 2, 2, 0};
  // dy + 3 turns -3..3 into the index 0..6. Row dy = -2 has half width 2, so exactly x = 3..7 must
  // be ink; the comparison also fails on ink outside that range.
  for (int32_t dy = -3; dy <= 3; ++dy) {
    for (int32_t x = 0; x < 11; ++x) {
      const bool inside = x >= 5 - half[dy + 3] && x <= 5 + half[dy + 3];
      EXPECT_EQ(c.at(x, 5 + dy) == kInk, inside) << x << "," << 5 + dy;
    }
  }
}

TEST(FillDiamond, ThirteenPixelsClipped) {
  OwnedCanvas c(9, 9);
  // The expected pixels are those with |dx| + |dy| <= 2: (4, 2) is the top tip, (3, 3) has 1 + 1
  // and belongs to it, (3, 2) has 1 + 2 and does not.
  fillDiamond(c.canvas, 4, 4, kInk);
  EXPECT_EQ(c.count(kInk), 13);
  EXPECT_EQ(c.at(4, 2), kInk);
  EXPECT_EQ(c.at(3, 3), kInk);
  EXPECT_NE(c.at(3, 2), kInk);
  OwnedCanvas corner(9, 9);
  fillDiamond(corner.canvas, 0, 0, kInk);
  // Only dx, dy >= 0 stays visible, in rows of 3, 2 and 1 pixels. Centred on x = -3 below, the
  // shape ends at column -1 and leaves nothing.
  EXPECT_EQ(corner.count(kInk), 6);
  OwnedCanvas outside(9, 9);
  fillDiamond(outside.canvas, -3, 4, kInk);
  EXPECT_EQ(outside.count(kInk), 0);
}

TEST(DrawRoundedRect, PlainRectangleWithoutRadius) {
  OwnedCanvas c(20, 20);
  drawRoundedRect(c.canvas, 3, 4, 7, 5, 0, kInk);
  const Pixels p = touched(c);
  // 7 * 5 pixels, the last at (3 + 7 - 1, 4 + 5 - 1).
  ASSERT_EQ(p.size(), 35u);
  EXPECT_EQ(p.front(), std::make_pair(3, 4));
  EXPECT_EQ(p.back(), std::make_pair(9, 8));
}

TEST(DrawRoundedRect, CornersAreQuarterDiscsTouchingTheEdges) {
  OwnedCanvas c(20, 20);
  // Seen from the centre (5, 6), pixel (4, 4) has 1 + 4 = 5 <= 9 and is drawn, while (3, 3) and
  // (2, 4) both have 13 and stay untouched.
  drawRoundedRect(c.canvas, 2, 3, 12, 10, 3, kInk);
  // Corner disc centres (5, 6), (10, 6), (5, 9), (10, 9) with radius 3.
  for (auto [x, y] : Pixels{{2, 3}, {13, 3}, {2, 12}, {13, 12}, {2, 4}, {3, 3}}) EXPECT_NE(c.at(x, y), kInk) << x << "," << y;
  for (auto [x, y] : Pixels{{5, 3}, {10, 3}, {2, 6}, {13, 9}, {10, 12}, {4, 4}}) EXPECT_EQ(c.at(x, y), kInk) << x << "," << y;
  // Nothing beyond the w x h box.
  for (auto [x, y] : touched(c)) {
    EXPECT_TRUE(x >= 2 && x <= 13 && y >= 3 && y <= 12) << x << "," << y;
  }
}

TEST(DrawRoundedRect, EmptyBandsStillDrawCornerDiscs) {
  OwnedCanvas c(20, 20);
  // With w = -4 the right-hand centres land at x = 5 - 4 - 0 - 1 = 0, left of the left-hand ones
  // at 5; the lower centres are at y = 5 + 6 - 0 - 1 = 10.
  drawRoundedRect(c.canvas, 5, 5, -4, 6, 0, kInk);
  // Both bands are empty; the four single-pixel corner discs remain.
  EXPECT_EQ(touched(c), (Pixels{{0, 5}, {5, 5}, {0, 10}, {5, 10}}));
  OwnedCanvas negative(20, 20);
  // A negative radius has no corner discs, and a zero width and height leave each band empty in
  // one direction.
  drawRoundedRect(negative.canvas, 5, 5, 0, 0, -1, kInk);
  EXPECT_EQ(negative.count(kInk), 0);
}

TEST(DrawRoundedRect, PartlyAndWhollyOutside) {
  OwnedCanvas c(10, 10);
  // The box covers -5..2 both ways, so only its bottom-right corner shows. That disc is centred on
  // -5 + 8 - 2 - 1 = 0: (1, 1) has 2 <= 4 and is drawn, (2, 2) has 8 and is not.
  drawRoundedRect(c.canvas, -5, -5, 8, 8, 2, kInk);
  for (auto [x, y] : touched(c)) EXPECT_TRUE(x <= 2 && y <= 2);
  EXPECT_EQ(c.at(2, 0), kInk);
  EXPECT_EQ(c.at(1, 1), kInk);
  EXPECT_NE(c.at(2, 2), kInk);
  OwnedCanvas far(10, 10);
  // x + w is beyond int32_t here, so the right edge must not be formed in 32 bits.
  drawRoundedRect(far.canvas, INT32_MAX - 3, INT32_MIN, INT32_MAX, INT32_MAX, 4, kInk);
  drawRoundedRect(far.canvas, 40, 40, 10, 10, 3, kInk);
  EXPECT_EQ(far.count(kInk), 0);
}

// The literal three steps: vertical band, horizontal band, four corner discs.
void referenceRoundedRect(Canvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, uint32_t color) {
  // These sums are plain int32_t, so the reference is only fit for small coordinates such as those
  // in the table below.
  fillSpans(c, x + r, x + w - r, y, y + h, color);
  fillSpans(c, x, x + w, y + r, y + h - r, color);
  // The bands are already drawn at this point, and a negative radius makes them reach past the
  // box: {1, 1, 16, 16, -2} gives a vertical band over x = -1..18.
  if (r < 0) return;
  fillDisc(c, x + r, y + r, r, color);
  fillDisc(c, x + w - r - 1, y + r, r, color);
  fillDisc(c, x + r, y + h - r - 1, r, color);
  fillDisc(c, x + w - r - 1, y + h - r - 1, r, color);
}

TEST(DrawRoundedRect, SameShapeAsBandsAndCornerDiscs) {
  struct Case {
    int32_t x, y, w, h, r;
  };
  // Some radii are too large for their box: {5, 5, 4, 4, 6} has left centres at x = 11, right
  // centres at 5 + 4 - 6 - 1 = 2, and two empty bands, so the discs alone make the shape.
  const Case cases[] = {{3, 4, 20, 12, 3}, {3, 4, 7, 7, 3},   {3, 4, 6, 9, 3},    {-5, -6, 30, 20, 8},
                        {10, 10, 40, 5, 2}, {2, 2, 1, 5, 2},   {2, 2, 30, 30, 0},  {5, 5, 4, 4, 6},
                        {20, 8, 3, 33, 1},  {30, 20, 30, 30, 9}, {1, 1, 16, 16, -2}};
  for (const Case& k : cases) {
    OwnedCanvas fast(48, 40), reference(48, 40);
    drawRoundedRect(fast.canvas, k.x, k.y, k.w, k.h, k.r, kInk);
    referenceRoundedRect(reference.canvas, k.x, k.y, k.w, k.h, k.r, kInk);
    EXPECT_EQ(fast.pixels, reference.pixels) << k.x << " " << k.y << " " << k.w << " " << k.h << " r " << k.r;
  }
}

// Shapes inside the canvas take an unclipped path; the same shape shifted
// partly off a smaller canvas must leave exactly the pixels that remain.
// (Whole-pixel coordinates only: truncation toward zero is not shift-invariant
// across 0, so a fractional point moved past the edge may land differently.)
TEST(Clipping, KeepsTheVisiblePixelsOfEveryShape) {
  using Draw = std::function<void(Canvas&, int32_t dx, int32_t dy)>;
  // A shape added here must fit inside 40 x 40 when unshifted, because that drawing serves as the
  // reference for the shifted ones.
  const Draw shapes[] = {
      [](Canvas& c, int32_t dx, int32_t dy) { drawLine(c, 3.0 + dx, 30.0 + dy, 37.0 + dx, 4.0 + dy, kInk, 1); },
      [](Canvas& c, int32_t dx, int32_t dy) { drawLine(c, 5.0 + dx, 5.0 + dy, 36.0 + dx, 33.0 + dy, kInk, 2); },
      [](Canvas& c, int32_t dx, int32_t dy) { drawLine(c, 30.0 + dx, 6.0 + dy, 8.0 + dx, 35.0 + dy, kInk, 3); },
      [](Canvas& c, int32_t dx, int32_t dy) { drawLine(c, 6.0 + dx, 20.0 + dy, 34.0 + dx, 22.0 + dy, kInk, 5); },
      [](Canvas& c, int32_t dx, int32_t dy) { drawText(c, 4 + dx, 6 + dy, "M4%", kInk, 2, 1); },
      [](Canvas& c, int32_t dx, int32_t dy) { drawText(c, 4 + dx, 26 + dy, "Q/W|", kInk, 1, 2); },
      [](Canvas& c, int32_t dx, int32_t dy) { drawRoundedRect(c, 4 + dx, 6 + dy, 30, 24, 6, kInk); },
      [](Canvas& c, int32_t dx, int32_t dy) { fillDisc(c, 20 + dx, 20 + dy, 13, kInk); },
  };
  int32_t index = 0;
  for (const Draw& draw : shapes) {
    OwnedCanvas whole(40, 40);
    draw(whole.canvas, 0, 0);
    for (auto [dx, dy] : Pixels{{-11, -9}, {13, 17}, {-17, 12}}) {
      OwnedCanvas part(30, 26);
      draw(part.canvas, dx, dy);
      for (int32_t y = 0; y < 26; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
          // Maps a pixel of the shifted drawing back to the whole one. For the shift (-11, -9),
          // pixel (0, 0) shows (11, 9), and column 29 maps to 40, outside the whole canvas, where
          // untouched is expected.
          const int32_t sx = x - dx, sy = y - dy;
          const bool inWhole = sx >= 0 && sy >= 0 && sx < 40 && sy < 40;
          const uint32_t expected = inWhole ? whole.at(sx, sy) : OwnedCanvas::kUntouched;
          ASSERT_EQ(part.at(x, y), expected) << "shape " << index << " shift " << dx << "," << dy << " at " << x
                                             << "," << y;
        }
      }
    }
    ++index;
  }
}

TEST(DrawLine, BresenhamWalkPlotsBothEnds) {
  struct Case {
    double x0, y0, x1, y1;
    Pixels expected;
  };
  // From (0, 0) to (5, 2) the line rises 0.4 per column, and 0, 0.4, 0.8, 1.2, 1.6, 2 round to
  // rows 0, 0, 1, 1, 2, 2. The reversed line has the same list because touched() sorts by
  // position, not by drawing order.
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {1, 4, 1, 1, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {10.9, 5.2, 10.1, 5.9, {{10, 5}}},     // both ends truncate to one point
      {-0.5, 0.7, 2.9, -0.9, {{0, 0}, {1, 0}, {2, 0}}},  // truncation toward zero
  };
  for (const Case& k : cases) {
    OwnedCanvas c(12, 8);
    drawLine(c.canvas, k.x0, k.y0, k.x1, k.y1, kInk, 1);
    EXPECT_EQ(touched(c), k.expected) << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1;
  }
}

TEST(DrawLine, PensAreClippedAtTheEdge) {
  struct Case {
    int32_t thickness;
    Pixels expected;
  };
  // A pen of thickness t starts t / 2 pixels before the point, rounded down, so even pens lean up
  // and to the left. Zero and negative thickness draw nothing.
  const Case cases[] = {
      {2, {{0, 0}}},                          // covers -1..0 in both directions
      {3, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // covers -1..1
      {4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // covers -2..1
      {0, {}},
      {-3, {}},
  };
  for (const Case& k : cases) {
    OwnedCanvas c(6, 6);
    drawLine(c.canvas, 0.0, 0.0, 0.0, 0.0, kInk, k.thickness);
    EXPECT_EQ(touched(c), k.expected) << "thickness " << k.thickness;
  }
}

TEST(DrawLine, FarOutsideAndNonFiniteEnds) {
  OwnedCanvas c(8, 8);
  drawLine(c.canvas, -50.0, -50.0, -10.0, 60.0, kInk, 3);
  // The end (1, 1) lies on the canvas, yet the NaN in the other end must suppress the whole line.
  drawLine(c.canvas, 1.0, 1.0, kNaN, 4.0, kInk, 1);
  EXPECT_TRUE(touched(c).empty());
  // A horizontal line reaching far past both sides sets exactly its row.
  drawLine(c.canvas, -1e6, 3.0, 1e6, 3.0, kInk, 1);
  const Pixels p = touched(c);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p.front(), std::make_pair(0, 3));
  EXPECT_EQ(p.back(), std::make_pair(7, 3));
}

TEST(Font, GlyphIndexMapsTheCharacterSet) {
  struct Case {
    uint8_t c;
    int32_t glyph;
  };
  // Letters take 0..25, digits 26..35 and punctuation 36..45; 46 stands for whatever has no glyph.
  // '@', '[', '`' and '{' sit directly beside the letter ranges and catch a bound that is off by
  // one.
  const Case cases[] = {{'A', 0}, {'Z', 25}, {'a', 0}, {'z', 25}, {'0', 26}, {'9', 35}, {'-', 36}, {'+', 37},
                        {'.', 38}, {'/', 39}, {':', 40}, {'<', 41}, {'>', 42}, {'%', 43}, {'=', 44}, {'|', 45},
                        {' ', 46}, {'?', 46}, {'@', 46}, {'[', 46}, {'`', 46}, {'{', 46}, {0x80, 46}, {0xE1, 46},
                        {0xFF, 46}};
  for (const Case& k : cases) EXPECT_EQ(glyphIndex(k.c), k.glyph) << static_cast<int>(k.c);
}

TEST(Font, TextWidth) {
  EXPECT_EQ(textWidth(0, 1, 1), 0);
  EXPECT_EQ(textWidth(1, 1, 1), 5);
  // Glyphs are 5 columns wide and the gap falls only between them, unscaled: 3 * 5 + 2 * 1 = 17,
  // and below 6 * 5 * 6 + 5 * 5 = 205.
  EXPECT_EQ(textWidth(3, 1, 1), 17);
  EXPECT_EQ(textWidth(2, 2, 1), 21);
  EXPECT_EQ(textWidth(6, 6, 5), 205);
}

TEST(DrawText, LowerCaseIsDrawnWithCapitals) {
  OwnedCanvas lower(40, 10), upper(40, 10);
  drawText(lower.canvas, 1, 1, "ab", kInk, 1, 1);
  drawText(upper.canvas, 1, 1, "AB", kInk, 1, 1);
  EXPECT_EQ(lower.pixels, upper.pixels);
  // Without this, two blank canvases would pass the comparison above.
  EXPECT_GT(upper.count(kInk), 0);
}

TEST(DrawText, BlankAndUnknownBytesAdvanceThePen) {
  OwnedCanvas spaced(40, 10);
  // The pen moves 5 + 1 = 6 pixels per character, so A covers columns 0..4, the blank 6..10 and B
  // 12..16.
  drawText(spaced.canvas, 0, 0, "A B", kInk, 1, 1);
  for (auto [x, y] : touched(spaced)) EXPECT_TRUE(x <= 4 || (x >= 12 && x <= 16)) << x << "," << y;
  // The literals are split because a \x escape takes in every hex digit that follows, and B is
  // one.
  for (const char* text : {"A?B", "A\xC8" "B", "A\x7F" "B"}) {
    OwnedCanvas c(40, 10);
    drawText(c.canvas, 0, 0, text, kInk, 1, 1);
    EXPECT_EQ(c.pixels, spaced.pixels) << text;
  }
}

TEST(DrawText, ScaledBlocksAndGlyphRows) {
  OwnedCanvas c(20, 20);
  // At scale 2 a glyph cell is 2 x 2 pixels: the 5 columns cover x = 2..11, the centre column x =
  // 6..7, and the 7 rows y = 3..16.
  drawText(c.canvas, 2, 3, "I", kInk, 2, 1);
  // "I": full top and bottom rows (0x1F), centre column in between.
  for (int32_t x = 0; x < 20; ++x) {
    EXPECT_EQ(c.at(x, 3) == kInk, x >= 2 && x < 12) << x;
    EXPECT_EQ(c.at(x, 4) == kInk, x >= 2 && x < 12) << x;
    EXPECT_EQ(c.at(x, 5) == kInk, x == 6 || x == 7) << x;
    EXPECT_EQ(c.at(x, 16) == kInk, x >= 2 && x < 12) << x;
  }
  // Cells per glyph row, top to bottom, times 4 pixels per cell.
  EXPECT_EQ(c.count(kInk), (5 + 1 + 1 + 1 + 1 + 1 + 5) * 4);
}

TEST(DrawText, NullAndClippedText) {
  OwnedCanvas c(8, 8);
  drawText(c.canvas, 0, 0, nullptr, kInk, 1, 1);
  // HELLO is 29 pixels wide, so it ends far to the left of column 0.
  drawText(c.canvas, -200, 0, "HELLO", kInk, 1, 1);
  EXPECT_TRUE(touched(c).empty());
  // "-" is a single bar on row 3; from x = -2 only its columns 2..4 show.
  drawText(c.canvas, -2, 0, "-", kInk, 1, 1);
  EXPECT_EQ(touched(c), (Pixels{{0, 3}, {1, 3}, {2, 3}}));
}

// Draws arcs with a pen of 1 on an 81 x 81 canvas. The circle spans 10..70 both ways, so clipping
// plays no part in these tests.
class DrawArcTest : public ::testing::Test {
 protected:
  static constexpr int32_t kCx = 40, kCy = 40, kR = 30;
  // Uses a new canvas per call, so arcs of different values can be compared as sorted pixel lists.
  Pixels arc(double value) {
    OwnedCanvas c(81, 81);
    drawArc(c.canvas, kCx, kCy, kR, value, kInk, 1);
    return touched(c);
  }
};

TEST_F(DrawArcTest, ValuesBeyondTheRange) {
  const Pixels full = arc(1.0);
  ASSERT_FALSE(full.empty());
  // Values above 1 are drawn as the full arc, while negative values and NaN draw nothing. The
  // shortest visible arc is at 0.01, one segment when half the range has 50.
  EXPECT_EQ(arc(1.7), full);
  EXPECT_TRUE(arc(-0.3).empty());
  EXPECT_TRUE(arc(std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_TRUE(arc(0.0099).empty());
  EXPECT_FALSE(arc(0.01).empty());
}

TEST_F(DrawArcTest, HalfValueEndsStraightAboveTheCentre) {
  const Pixels half = arc(0.5);
  const Pixels full = arc(1.0);
  int32_t maxX = INT32_MIN;
  for (auto [x, y] : half) {
    // The search needs the order that touched() produced, row first and then column; the default
    // pair comparison puts x first and would not match.
    EXPECT_TRUE(std::binary_search(full.begin(), full.end(), std::make_pair(x, y), [](auto a, auto b) {
      return a.second != b.second ? a.second < b.second : a.first < b.first;
    })) << x << "," << y;
    if (x > maxX) maxX = x;
  }
  // The last of its 50 segments ends at the top point; nothing to its right.
  EXPECT_EQ(maxX, kCx);
  EXPECT_NE(std::find(half.begin(), half.end(), std::make_pair(kCx, kCy - kR)), half.end());
  // It starts at the lower left (135 degrees) like the full arc, which ends lower right.
  int32_t lowestLeftY = 0, lowestRightY = 0;
  // y grows downwards, so the largest y on each side of the centre is the lowest point there.
  for (auto [x, y] : full) {
    if (x < kCx && y > lowestLeftY) lowestLeftY = y;
    if (x > kCx && y > lowestRightY) lowestRightY = y;
  }
  EXPECT_EQ(lowestLeftY, lowestRightY);
  // At 135 degrees the drop is 30 * 0.7071, about 21 pixels, so the ends lie just below kCy + 20.
  EXPECT_GT(lowestLeftY, kCy + 20);
}

TEST(DrawToggleButton, BodyLightAndCentredLabel) {
  constexpr uint32_t kAccent = 0x00445566;
  OwnedCanvas off(120, 40), on(120, 40), empty(120, 40);
  // The third button has an empty label, which leaves the light as the only accent-coloured part
  // to count.
  drawToggleButton(off.canvas, 4, 4, 100, "AB", false, kAccent);
  drawToggleButton(on.canvas, 4, 4, 100, "AB", true, kAccent);
  drawToggleButton(empty.canvas, 4, 4, 100, "", true, kAccent);

  // Label "AB" is 11 wide: off at x = 4 + 50 - 5 = 49, on 3 pixels further right.
  EXPECT_TRUE(test::showsText(off, 49, 16, "AB", kColorDim, kColorButtonOff));
  // The label is 7 rows high in a body of 32, so it starts (32 - 7) / 2 = 12 rows down, at y = 16
  // in both states.
  EXPECT_TRUE(test::showsText(on, 52, 16, "AB", kAccent, kColorButtonOn));
  EXPECT_EQ(off.count(kAccent), 0);
  // The light: a 3 x 12 bar at (x + 8, y + 10).
  EXPECT_EQ(empty.count(kAccent), 36);
  EXPECT_EQ(empty.at(12, 14), kAccent);
  EXPECT_EQ(empty.at(14, 25), kAccent);
  EXPECT_EQ(empty.at(15, 14), kColorButtonOn);
  // Both sums are the area of the same body: light and label replace body pixels and must not
  // spill outside it.
  EXPECT_EQ(empty.count(kColorButtonOn) + 36, off.count(kColorButtonOff) + off.count(kColorDim));
  // Body is 32 rows high with radius 5 corners.
  EXPECT_EQ(off.at(4, 4), OwnedCanvas::kUntouched);
  // The top-left corner disc is centred on x = 4 + 5 = 9, so the top row is filled from there. The
  // last body row is 4 + 32 - 1 = 35.
  EXPECT_EQ(off.at(9, 4), kColorButtonOff);
  EXPECT_EQ(off.at(50, 35), kColorButtonOff);
  EXPECT_EQ(off.at(50, 36), OwnedCanvas::kUntouched);
  OwnedCanvas nullLabel(120, 40);
  drawToggleButton(nullLabel.canvas, 4, 4, 100, nullptr, true, kAccent);
  // A null label must draw the same button as an empty one, light included.
  EXPECT_EQ(nullLabel.pixels, empty.pixels);
}

}  // namespace
}  // namespace plomir
