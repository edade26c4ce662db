#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "canvas_fixture.h"
#include "preset_values.h"
#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "params/param_table.h"

namespace plomir {
namespace {

using test::GuardedBlock;
using test::OwnedCanvas;
using Values = test::PresetValues;

// A band of rows drawn by the whole frame's calls holds exactly those rows of
// the whole frame, and nothing is written beside it. The bands cut through
// text, knobs, the lattice and the list, start and end on odd rows, and are
// one row high; the states include values far out of range, whose lattice
// lines reach across the frame.
TEST(CanvasBand, HoldsExactlyItsRowsOfTheWholeFrame) {
  Values plain(0), cracked(3), extreme(0);
  cracked.v[kParamForce] = 1.0;
  cracked.v[kParamFracture] = 1.0;
  cracked.v[kParamBend] = 0.83;
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (uint32_t i = 0; i < kParamCount; ++i) extreme.v[i] = i % 3 == 0 ? kNaN : (i % 3 == 1 ? 1e300 : -1e300);
  extreme.v[kParamBend] = 0.4;
  extreme.v[kParamForce] = 50.0;
  const EditorViewState states[] = {{plain.v, false, -1, -1, -1},
                                    {plain.v, true, -3, 860, 60},
                                    {cracked.v, false, -6, 850, 50},
                                    {extreme.v, true, -6, INT32_MIN, INT32_MAX}};
  struct Band {
    int32_t top, height;  // in layout rows at scale 1, then times the scale plus an odd offset
  };
  const Band bands[] = {{0, 1},    {0, 37},   {10, 13},  {24, 9},   {28, 1},  {60, 1},
                        {137, 50}, {300, 13}, {410, 64}, {476, 1},  {520, 100}, {679, 1}};
  for (const int32_t k : {1, 2, 3}) {
    OwnedCanvas whole(kEditorWidth * k, kEditorHeight * k);
    whole.canvas.scale = k;
    for (const EditorViewState& state : states) {
      renderEditor(whole.canvas, state);
      for (const Band& b : bands) {
        const int32_t top = b.top * k + (k > 1 && b.top > 0 ? 1 : 0);
        const int32_t height = std::min(b.height * k, whole.canvas.height - top);
        GuardedBlock band(int64_t{whole.canvas.width} * height, OwnedCanvas::kUntouched);
        Canvas canvas{band.data(), whole.canvas.width, height, k, top};
        renderEditor(canvas, state);
        EXPECT_TRUE(band.guardsKept()) << "scale " << k << ", rows from " << top;
        const std::vector<uint32_t> expected(whole.pixels.begin() + int64_t{top} * whole.canvas.width,
                                             whole.pixels.begin() + int64_t{top + height} * whole.canvas.width);
        EXPECT_EQ(band.inside(), expected) << "scale " << k << ", rows from " << top << ", " << height << " high";
      }
    }
  }
}

// The same for a window of columns within a band: rows as wide as the
// window, the block's first left pixels ahead of it never written.
TEST(CanvasWindow, HoldsExactlyItsColumnsOfTheWholeFrame) {
  Values cracked(3);
  cracked.v[kParamForce] = 1.0;
  cracked.v[kParamFracture] = 1.0;
  cracked.v[kParamBend] = 0.83;
  const EditorViewState states[] = {{cracked.v, true, -6, 850, 50}, {cracked.v, false, -3, 100, 100}};
  struct Window {
    int32_t left, width, top, height;  // in layout pixels, then times the scale plus an odd offset
  };
  const Window windows[] = {{0, 1, 0, 680}, {0, 40, 10, 30},  {33, 613, 168, 260}, {717, 69, 183, 70},
                            {590, 1, 600, 80}, {900, 124, 0, 680}, {1023, 1, 679, 1}};
  for (const int32_t k : {1, 2, 3}) {
    OwnedCanvas whole(kEditorWidth * k, kEditorHeight * k);
    whole.canvas.scale = k;
    for (const EditorViewState& state : states) {
      renderEditor(whole.canvas, state);
      for (const Window& w : windows) {
        const int32_t odd = k > 1 ? 1 : 0;
        const int32_t left = w.left * k + (w.left > 0 ? odd : 0), top = w.top * k + (w.top > 0 ? odd : 0);
        const int32_t width = std::min(w.width * k, whole.canvas.width - left);
        const int32_t height = std::min(w.height * k, whole.canvas.height - top);
        GuardedBlock block(left + int64_t{width} * height, OwnedCanvas::kUntouched);
        Canvas canvas{block.data(), width, height, k, top, left};
        renderEditor(canvas, state);
        EXPECT_TRUE(block.guardsKept()) << "scale " << k << ", columns from " << left;
        int64_t wrong = 0;
        for (int64_t i = 0; i < left; ++i) wrong += block.data()[i] != OwnedCanvas::kUntouched ? 1 : 0;
        for (int64_t y = 0; y < height; ++y) {
          for (int64_t x = 0; x < width; ++x) {
            const uint32_t expected = whole.pixels[(top + y) * whole.canvas.width + left + x];
            wrong += block.data()[left + y * width + x] != expected ? 1 : 0;
          }
        }
        EXPECT_EQ(wrong, 0) << "scale " << k << ", columns from " << left << ", rows from " << top;
      }
    }
  }
}

}  // namespace
}  // namespace plomir
