#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/draw/canvas.h"
#include "editor/draw/font.h"

namespace plomir::test {

// A canvas over its own pixel block, pre-filled with a colour the drawing
// code never uses so that any touched pixel shows.
struct OwnedCanvas {
  static constexpr uint32_t kUntouched = 0x00ABCDEF;

  OwnedCanvas(int32_t width, int32_t height, uint32_t fill = kUntouched)
      : pixels(static_cast<size_t>(width) * height, fill), canvas{pixels.data(), width, height} {}

  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * canvas.width + x]; }

  int32_t count(uint32_t color) const {
    int32_t n = 0;
    for (uint32_t p : pixels) n += p == color ? 1 : 0;
    return n;
  }

  std::vector<uint32_t> pixels;
  Canvas canvas;
};

// A pixel block of exactly the size asked for between guard pixels, which
// show any write beside it.
struct GuardedBlock {
  static constexpr int64_t kGuard = 64;
  static constexpr uint32_t kGuardColor = 0x00FEEDED;
  GuardedBlock(int64_t n, uint32_t fill) : pixels(static_cast<size_t>(n + 2 * kGuard), kGuardColor) {
    for (int64_t i = 0; i < n; ++i) pixels[kGuard + i] = fill;
  }
  uint32_t* data() { return pixels.data() + kGuard; }
  bool guardsKept() const {
    for (int64_t i = 0; i < kGuard; ++i) {
      if (pixels[i] != kGuardColor || pixels[pixels.size() - 1 - i] != kGuardColor) return false;
    }
    return true;
  }
  std::vector<uint32_t> inside() const { return {pixels.begin() + kGuard, pixels.end() - kGuard}; }
  std::vector<uint32_t> pixels;
};

// True when the text's box at (x, y) holds exactly the glyph pixels in ink
// and paper everywhere else, i.e. the text is there and nothing covers it.
inline ::testing::AssertionResult showsText(const OwnedCanvas& c, int32_t x, int32_t y, const char* text, uint32_t ink,
                                            uint32_t paper, int32_t scale = 1, int32_t spacing = 1) {
  const int32_t w = textWidth(textLength(text), scale, spacing);
  const int32_t h = 7 * scale;
  OwnedCanvas expected(w, h, paper);
  drawText(expected.canvas, 0, 0, text, ink, scale, spacing);
  for (int32_t dy = 0; dy < h; ++dy) {
    for (int32_t dx = 0; dx < w; ++dx) {
      if (c.at(x + dx, y + dy) != expected.at(dx, dy)) {
        return ::testing::AssertionFailure() << "\"" << text << "\" differs at (" << x + dx << ", " << y + dy
                                             << "): 0x" << std::hex << c.at(x + dx, y + dy) << " instead of 0x"
                                             << expected.at(dx, dy);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace plomir::test
