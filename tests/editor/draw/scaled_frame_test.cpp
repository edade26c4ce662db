#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "area_rule.h"
#include "canvas_fixture.h"
#include "preset_values.h"
#include "editor/draw/area_reduce.h"
#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/editor_size.h"
#include "editor/draw/font.h"
#include "editor/draw/primitives.h"
#include "editor/draw/scaled_frame.h"
#include "params/param_table.h"

namespace plomir {
namespace {

using test::GuardedBlock;
using test::OwnedCanvas;
using Values = test::PresetValues;

// Frames that between them use every element: the default, the list open with
// REPAIR held and RANDOM lit, and a fully cracked field with the switches on.
struct FrameStates {
  FrameStates() : plain(0), cracked(3) {
    cracked.v[kParamForce] = 1.0;
    cracked.v[kParamFracture] = 1.0;
    cracked.v[kParamBend] = 0.83;
    cracked.v[kParamHoldShape] = 1.0;
    cracked.v[kParamBypass] = 1.0;
    cracked.v[kParamMix] = 0.37;
  }
  std::vector<EditorViewState> all() const {
    return {{plain.v, false, -1, -1, -1}, {plain.v, true, -3, 860, 60}, {cracked.v, false, -6, 850, 50}};
  }
  Values plain;
  Values cracked;
};

std::vector<uint32_t> layoutFrame(const EditorViewState& state) {
  OwnedCanvas c(kEditorWidth, kEditorHeight);
  renderEditor(c.canvas, state);
  return c.pixels;
}

// The frame at an editor size, with the scratch block it asked for.
std::vector<uint32_t> scaledFrame(const EditorViewState& state, int32_t width, int32_t height,
                                  uint32_t fill = OwnedCanvas::kUntouched) {
  OwnedCanvas c(width, height, fill);
  std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(width, height)));
  renderEditorScaled(c.canvas, scratch.empty() ? nullptr : scratch.data(), state);
  return c.pixels;
}

int32_t channel(uint32_t p, int32_t c) { return static_cast<int32_t>((p >> (8 * c)) & 0xFFu); }

TEST(ScaledFrame, LayoutSizeIsTheFrameItself) {
  EXPECT_EQ(scaledFrameScratchPixels(kEditorWidth, kEditorHeight), 0);
  const FrameStates states;
  for (const EditorViewState& state : states.all()) {
    OwnedCanvas c(kEditorWidth, kEditorHeight);
    c.canvas.scale = 3;  // the caller's scale is not the frame's
    renderEditorScaled(c.canvas, nullptr, state);
    EXPECT_EQ(c.pixels, layoutFrame(state));
  }
}

// At 2x each 2 x 2 block, averaged, against the 1x pixel. Fills and text are
// the same blocks, so most pixels are equal; what may differ is where a shape
// is placed at the finer resolution: a line end at trunc(2x) instead of
// 2 trunc(x), a disc centred on its block, arcs through the exact points.
// Such an edge moves by less than one 1x pixel, so an averaged pixel lies,
// channel by channel, within the colours of the 1x pixel's 3 x 3
// neighbourhood, except where shapes overlap: a thin line that a wider one
// covers at 1x can show beside it at 2x (the three frames have 0 to 51 such
// channel values of 2.1 million; at most 200 pass). The edges are a small
// part of the frame (0.7 to 1.2 % of pixels differ by more than 8 levels in
// some channel; under 2 % pass) and the mean difference is 0.3 to 0.6 levels
// (under 1 passes). A shape drawn at the wrong place or size fails these: the
// knob arcs alone one layout pixel to the right put about 2000 channel values
// outside. And the 2x frame is not the 1x frame enlarged: discs, arcs and
// lines pass through the middle of 2 x 2 blocks (1.0 to 1.5 % of the blocks
// hold two colours; over 0.5 % passes).
TEST(ScaledFrame, TwiceTheScaleAveragedIsTheLayoutFrame) {
  const FrameStates states;
  for (const EditorViewState& state : states.all()) {
    const std::vector<uint32_t> one = layoutFrame(state);
    const std::vector<uint32_t> two = scaledFrame(state, 2 * kEditorWidth, 2 * kEditorHeight);
    int64_t far = 0, total = 0, outside = 0, split = 0;
    for (int32_t y = 0; y < kEditorHeight; ++y) {
      for (int32_t x = 0; x < kEditorWidth; ++x) {
        bool beyond = false;
        for (int32_t c = 0; c < 3; ++c) {
          int32_t sum = 0;
          for (int32_t d = 0; d < 4; ++d) sum += channel(two[(2 * y + d / 2) * 2 * kEditorWidth + 2 * x + d % 2], c);
          const int32_t mean = (sum + 2) / 4;
          int32_t low = 255, high = 0;
          for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
            for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
              if (nx < 0 || ny < 0 || nx >= kEditorWidth || ny >= kEditorHeight) continue;
              const int32_t v = channel(one[ny * kEditorWidth + nx], c);
              low = v < low ? v : low;
              high = v > high ? v : high;
            }
          }
          if (mean < low || mean > high) ++outside;
          const int32_t d = std::abs(mean - channel(one[y * kEditorWidth + x], c));
          total += d;
          beyond = beyond || d > 8;
        }
        far += beyond ? 1 : 0;
        const uint32_t* block = &two[2 * y * 2 * kEditorWidth + 2 * x];
        split += block[0] != block[1] || block[0] != block[2 * kEditorWidth] || block[0] != block[2 * kEditorWidth + 1];
      }
    }
    const int64_t pixels = int64_t{kEditorWidth} * kEditorHeight;
    EXPECT_LE(outside, 200);
    EXPECT_LT(far, pixels * 2 / 100);
    EXPECT_LT(total, 3 * pixels);
    EXPECT_GT(split, pixels / 200);
  }
}

// Every glyph, at each font scale the editor uses, at canvas scales 2 to 4:
// each pixel of the 1x text becomes a k x k block of the same colour.
TEST(ScaledFrame, TextIsTheLayoutGlyphsInBlocks) {
  std::string all;
  for (int32_t c = 0; c < 256; ++c) {
    if (glyphIndex(static_cast<uint8_t>(c)) != kBlankGlyph || c == ' ') all += static_cast<char>(c);
  }
  struct Style {
    int32_t scale, spacing;
  };
  for (const Style style : {Style{1, 1}, Style{2, 1}, Style{1, 2}, Style{6, 5}}) {
    const int32_t w = textWidth(textLength(all.c_str()), style.scale, style.spacing) + 6, h = 7 * style.scale + 4;
    OwnedCanvas one(w, h);
    drawText(one.canvas, 3, 2, all.c_str(), 0x123456, style.scale, style.spacing);
    for (int32_t k = 2; k <= 4; ++k) {
      OwnedCanvas big(k * w, k * h);
      big.canvas.scale = k;
      drawText(big.canvas, 3, 2, all.c_str(), 0x123456, style.scale, style.spacing);
      int32_t wrong = 0;
      for (int32_t y = 0; y < k * h; ++y) {
        for (int32_t x = 0; x < k * w; ++x) wrong += big.at(x, y) != one.at(x / k, y / k) ? 1 : 0;
      }
      EXPECT_EQ(wrong, 0) << "scale " << k << ", font scale " << style.scale;
    }
  }
}

// At a scale k a disc is drawn at the canvas's resolution with k times the
// radius, centred on its layout pixel's block: its widest row is 2kr pixels
// (2kr + 1 for odd k, whose blocks have a middle pixel), the same on both
// sides of the centre, and its area is that of the circle; a line's pen is k
// times as thick and its end points fall between layout pixels.
TEST(ScaledFrame, DiscsAndPensAreDrawnAtTheCanvasResolution) {
  for (int32_t k = 2; k <= 4; ++k) {
    for (int32_t r : {2, 5, 11, 32}) {
      OwnedCanvas c(100 * k, 100 * k);
      c.canvas.scale = k;
      fillDisc(c.canvas, 50, 50, r, 0x123456);
      int32_t widest = 0, left = 0, right = 0;
      for (int32_t y = 0; y < c.canvas.height; ++y) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < c.canvas.width; ++x) {
          if (c.at(x, y) != 0x123456) continue;
          if (first < 0) first = x;
          last = x;
        }
        if (first >= 0 && last - first + 1 > widest) {
          widest = last - first + 1;
          left = first;
          right = last;
        }
      }
      EXPECT_EQ(widest, 2 * k * r + k % 2) << "k " << k << ", r " << r;
      EXPECT_EQ(left + right, 2 * (50 * k) + k - 1) << "k " << k << ", r " << r;
      const double area = 3.141592653589793 * k * r * k * r;
      EXPECT_NEAR(c.count(0x123456), area, area * 0.08) << "k " << k << ", r " << r;
    }
    OwnedCanvas line(100 * k, 40 * k);
    line.canvas.scale = k;
    drawLine(line.canvas, 10.5, 20.0, 60.75, 20.0, 0x123456, 3);
    // The pen's top-left corner one layout pixel (k canvas pixels) above and
    // left of each point: rows 19k to 22k, from trunc(10.5 k) - k to trunc(60.75 k) + 2k.
    EXPECT_EQ(line.count(0x123456), 3 * k * (static_cast<int32_t>(60.75 * k) - static_cast<int32_t>(10.5 * k) + 3 * k));
    EXPECT_EQ(line.at(static_cast<int32_t>(10.5 * k) - k, 19 * k), 0x123456u);
    EXPECT_EQ(line.at(static_cast<int32_t>(60.75 * k) + 2 * k - 1, 22 * k - 1), 0x123456u);
  }
}


// Whole scales, their neighbours one pixel away and sizes between: every pixel
// of the window is drawn (two different fills give the same frame) and nothing
// beside the canvas and the scratch block is touched; the sanitizer build
// checks the reads.
TEST(ScaledFrame, EveryEditorSizeDrawsItsWholeCanvasAndNothingElse) {
  struct Size {
    int32_t width, height;
  };
  const Size sizes[] = {{1024, 680},  {1025, 680},  {1536, 1020}, {2047, 1360}, {2048, 1360},
                        {2049, 1361}, {3073, 2040}, {4095, 2719}, {4096, 2720}};
  Values extreme(0);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (uint32_t i = 0; i < kParamCount; ++i) extreme.v[i] = i % 3 == 0 ? kNaN : (i % 3 == 1 ? 1e300 : -1e300);
  const FrameStates states;
  std::vector<EditorViewState> all = states.all();
  all.push_back({extreme.v, true, -6, INT32_MIN, INT32_MAX});
  for (const Size size : sizes) {
    ASSERT_TRUE(isEditorSize(size.width, size.height)) << size.width << "x" << size.height;
    const int64_t pixels = int64_t{size.width} * size.height;
    const int64_t scratchPixels = scaledFrameScratchPixels(size.width, size.height);
    const bool whole = size.width % kEditorWidth == 0;
    EXPECT_EQ(scratchPixels == 0, whole) << size.width << "x" << size.height;
    std::vector<uint32_t> first;
    for (size_t n = 0; n <= all.size(); ++n) {
      // The first state once more at the end, over a different fill.
      const EditorViewState& state = all[n % all.size()];
      GuardedBlock target(pixels, n == all.size() ? 0x00FFFFFF : 0x00ABCDEF);
      GuardedBlock scratch(scratchPixels, 0);
      Canvas canvas{target.data(), size.width, size.height};
      renderEditorScaled(canvas, scratchPixels == 0 ? nullptr : scratch.data(), state);
      EXPECT_TRUE(target.guardsKept()) << size.width << "x" << size.height;
      EXPECT_TRUE(scratch.guardsKept()) << size.width << "x" << size.height;
      if (n == 0) first = target.inside();
      if (n == all.size()) {
        EXPECT_EQ(target.inside(), first) << size.width << "x" << size.height;
      }
    }
  }
}

// Between whole scales the frame is drawn and reduced band by band; that is
// the whole frame at the next whole scale reduced in one piece, at the ratio
// reduced three rows at a time (1.5x and 2.25x) and at others.
TEST(ScaledFrame, SizesBetweenAreTheWholeScaleReduced) {
  struct Size {
    int32_t width, height, k;
  };
  const Size sizes[] = {{1536, 1020, 2}, {2304, 1530, 3}, {1280, 850, 2}, {1025, 680, 2}, {3584, 2380, 4}};
  const FrameStates states;
  for (const Size size : sizes) {
    ASSERT_TRUE(isEditorSize(size.width, size.height));
    for (const EditorViewState& state : states.all()) {
      OwnedCanvas drawn(kEditorWidth * size.k, kEditorHeight * size.k);
      drawn.canvas.scale = size.k;
      renderEditor(drawn.canvas, state);
      OwnedCanvas expected(size.width, size.height);
      std::vector<uint32_t> table(static_cast<size_t>(areaReduceTablePixels(size.width, drawn.canvas.width)));
      areaReduce(drawn.pixels.data(), drawn.canvas.width, drawn.canvas.height, expected.canvas, table.data());
      EXPECT_EQ(scaledFrame(state, size.width, size.height), expected.pixels) << size.width << "x" << size.height;
    }
  }
}

// The sizes between whole scales that musicians meet (110 %, 125 %, 175 %
// drawn at 200 %, 250 % at 300 %) against the rule written on its own, on
// the editor's own pictures: every pixel exactly.
TEST(ScaledFrame, SizesBetweenFollowTheRuleExactly) {
  struct Size {
    int32_t width, height, k;
  };
  const Size sizes[] = {{1126, 748, 2}, {1280, 850, 2}, {1792, 1190, 2}, {2560, 1700, 3}};
  const FrameStates states;
  for (const Size size : sizes) {
    ASSERT_TRUE(isEditorSize(size.width, size.height));
    for (const EditorViewState& state : states.all()) {
      OwnedCanvas drawn(kEditorWidth * size.k, kEditorHeight * size.k);
      drawn.canvas.scale = size.k;
      renderEditor(drawn.canvas, state);
      EXPECT_EQ(scaledFrame(state, size.width, size.height),
                test::byTheRule(drawn.pixels, drawn.canvas.width, drawn.canvas.height, size.width, size.height))
          << size.width << "x" << size.height;
    }
  }
}

TEST(ScaledFrame, OtherSizesAndMissingScratchDrawNothing) {
  const FrameStates states;
  const EditorViewState state = states.all()[0];
  EXPECT_EQ(scaledFrameScratchPixels(1000, 680), 0);
  EXPECT_EQ(scaledFrameScratchPixels(2048, 1361), 0);
  const uint32_t untouched = OwnedCanvas::kUntouched;
  EXPECT_EQ(scaledFrame(state, 2048, 1361), std::vector<uint32_t>(2048 * 1361, untouched));
  OwnedCanvas c(1536, 1020);
  renderEditorScaled(c.canvas, nullptr, state);
  EXPECT_EQ(c.count(untouched), 1536 * 1020);
}

}  // namespace
}  // namespace plomir
