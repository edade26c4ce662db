#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "area_rule.h"
#include "canvas_fixture.h"
#include "editor/draw/area_reduce.h"
#include "editor/draw/canvas.h"

namespace plomir {
namespace {

using test::byTheRule;
using test::GuardedBlock;
using test::OwnedCanvas;

int32_t channel(uint32_t p, int32_t c) { return static_cast<int32_t>((p >> (8 * c)) & 0xFFu); }

struct Random {
  uint32_t seed;
  uint32_t next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
};

// The largest difference of any channel of the reduced source from the exact
// area mean in doubles; the reduced pixels' top bytes must be 0.
int32_t worstLevelFromAreaMean(const std::vector<uint32_t>& source, int32_t sw, int32_t sh, int32_t tw, int32_t th) {
  OwnedCanvas target(tw, th);
  std::vector<uint32_t> table(static_cast<size_t>(areaReduceTablePixels(tw, sw)));
  areaReduce(source.data(), sw, sh, target.canvas, table.data());
  const double sx = static_cast<double>(sw) / tw, sy = static_cast<double>(sh) / th;
  int32_t worst = 0;
  for (int32_t j = 0; j < th; ++j) {
    for (int32_t i = 0; i < tw; ++i) {
      for (int32_t c = 0; c < 3; ++c) {
        double sum = 0.0;
        for (int32_t y = 0; y < sh; ++y) {
          const double oy = std::min(y + 1.0, (j + 1) * sy) - std::max(static_cast<double>(y), j * sy);
          if (oy <= 0.0) continue;
          for (int32_t x = 0; x < sw; ++x) {
            const double ox = std::min(x + 1.0, (i + 1) * sx) - std::max(static_cast<double>(x), i * sx);
            if (ox > 0.0) sum += ox * oy * channel(source[y * sw + x], c);
          }
        }
        const int32_t d = std::abs(channel(target.at(i, j), c) - static_cast<int32_t>(sum / (sx * sy) + 0.5));
        worst = d > worst ? d : worst;
      }
      EXPECT_EQ(target.at(i, j) >> 24, 0u);
    }
  }
  return worst;
}

// Against the exact area mean in doubles, on random pixels: within one level
// per channel (coverage is counted in 256ths on each axis).
TEST(AreaReduce, EachPixelIsTheMeanOfTheAreaItCovers) {
  struct Case {
    int32_t sw, sh, tw, th;
  };
  const Case cases[] = {{8, 6, 4, 3}, {10, 7, 7, 5}, {9, 9, 5, 5}, {5, 4, 5, 4}, {11, 4, 6, 3}, {2048, 3, 1536, 2}};
  uint32_t seed = 12345;
  for (const Case& k : cases) {
    std::vector<uint32_t> source(static_cast<size_t>(k.sw) * k.sh);
    for (uint32_t& p : source) {
      seed = seed * 1664525u + 1013904223u;
      p = seed >> 8;
    }
    EXPECT_LE(worstLevelFromAreaMean(source, k.sw, k.sh, k.tw, k.th), 1)
        << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th;
  }
}

// A picture like the editor's: flat ground, rows repeated, and small marks
// scattered along the rows, some rows differing from the one above only at
// their two ends. Rows equal to the one above, and columns where a row equals
// the one above, are taken from the reduction already made; the result must
// still be the area mean, within one level.
TEST(AreaReduce, RepeatedRowsAndScatteredMarksReduceToTheAreaMean) {
  struct Case {
    int32_t sw, sh, tw, th;
  };
  const Case cases[] = {{256, 96, 192, 64}, {300, 90, 151, 46}, {97, 61, 96, 60}};
  uint32_t seed = 777;
  const auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> source(static_cast<size_t>(k.sw) * k.sh, 0x0B1016);
    for (int32_t y = 0; y < k.sh; ++y) {
      uint32_t* row = source.data() + static_cast<size_t>(y) * k.sw;
      if (y % 7 == 3) continue;  // kept equal to the row above below
      for (int32_t mark = 0; mark < 3; ++mark) {
        const int32_t x = static_cast<int32_t>(next() % static_cast<uint32_t>(k.sw - 4));
        const uint32_t color = next();
        for (int32_t w = 0; w < 1 + y % 3; ++w) row[x + w] = color;
      }
      if (y % 11 == 5) {
        row[0] = next();
        row[k.sw - 1] = next();
      }
    }
    for (int32_t y = 1; y < k.sh; ++y) {
      if (y % 7 == 3 || y % 5 == 0) {
        std::copy_n(source.begin() + (y - 1) * k.sw, k.sw, source.begin() + y * k.sw);
      }
    }
    EXPECT_LE(worstLevelFromAreaMean(source, k.sw, k.sh, k.tw, k.th), 1)
        << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th;
  }
}

TEST(AreaReduce, RatiosBeyondTwoAndMissingBlocksDrawNothing) {
  std::vector<uint32_t> source(9 * 5, 0x00102030);
  std::vector<uint32_t> table(64);
  OwnedCanvas narrow(4, 5), wide(10, 5), tall(9, 2);
  areaReduce(source.data(), 9, 5, narrow.canvas, table.data());
  areaReduce(source.data(), 9, 5, wide.canvas, table.data());
  areaReduce(source.data(), 9, 5, tall.canvas, table.data());
  areaReduce(nullptr, 9, 5, tall.canvas, table.data());
  EXPECT_EQ(narrow.count(OwnedCanvas::kUntouched), 20);
  EXPECT_EQ(wide.count(OwnedCanvas::kUntouched), 50);
  EXPECT_EQ(tall.count(OwnedCanvas::kUntouched), 18);
}

// A picture like the editor's at a whole scale: flat ground, panels, rows
// that repeat the one above (in pairs, as layout rows drawn twice do), glyph
// blocks and single-pixel marks, and now and then a row of random pixels.
std::vector<uint32_t> editorLike(int32_t sw, int32_t sh, uint32_t seed) {
  Random random{seed};
  std::vector<uint32_t> source(static_cast<size_t>(sw) * sh, 0x0B1016);
  for (int32_t y = 0; y < sh; ++y) {
    uint32_t* row = source.data() + static_cast<size_t>(y) * sw;
    if (y % 2 == 1 && y % 9 != 7) {
      std::copy_n(row - sw, sw, row);
      continue;
    }
    if (y > sh / 4 && y < sh / 2) std::fill(row + sw / 5, row + sw / 2, 0x111B24u);
    for (int32_t mark = 0; mark < 4; ++mark) {
      const int32_t x = static_cast<int32_t>(random.next() % static_cast<uint32_t>(sw - 3));
      const uint32_t color = random.next();
      for (int32_t w = 0; w < 1 + mark % 3; ++w) row[x + w] = color;
    }
    if (y % 13 == 4) {
      for (int32_t x = 0; x < sw; ++x) row[x] = random.next();
    }
  }
  return source;
}

std::vector<uint32_t> reducedWhole(const std::vector<uint32_t>& source, int32_t sw, int32_t sh, int32_t tw,
                                   int32_t th) {
  OwnedCanvas target(tw, th);
  std::vector<uint32_t> table(static_cast<size_t>(areaReduceTablePixels(tw, sw)));
  areaReduce(source.data(), sw, sh, target.canvas, table.data());
  return target.pixels;
}

struct Ratio {
  int32_t sw, sh, tw, th;
};

// Four to three on both axes (three rows at a time, in blocks of sixteen
// columns and the groups past the last block), on the rows only, on the
// columns only, and ratios with uneven coverage; then the ratios of the
// sizes between whole scales, 8:5, 8:7, 6:5 and 2048:1126, wide enough for
// runs of blocks that agree, and widths that end inside a block of sixteen
// and inside a group of four columns.
const Ratio kRatios[] = {{16, 4, 12, 3},     {40, 8, 30, 6},   {2048, 12, 1536, 9}, {76, 28, 57, 21},
                         {40, 9, 30, 6},     {37, 8, 30, 6},   {10, 7, 7, 5},       {97, 61, 96, 60},
                         {300, 90, 151, 46}, {320, 40, 200, 25}, {256, 42, 224, 36}, {288, 36, 240, 30},
                         {2048, 22, 1126, 12}, {101, 23, 57, 13}, {203, 30, 178, 26}};

TEST(AreaReduce, EveryPixelFollowsTheRuleExactly) {
  for (const Ratio& k : kRatios) {
    Random random{static_cast<uint32_t>(k.sw * 31 + k.sh)};
    std::vector<uint32_t> noise(static_cast<size_t>(k.sw) * k.sh);
    for (uint32_t& p : noise) p = random.next();
    for (const std::vector<uint32_t>& source : {noise, editorLike(k.sw, k.sh, 99)}) {
      EXPECT_EQ(reducedWhole(source, k.sw, k.sh, k.tw, k.th), byTheRule(source, k.sw, k.sh, k.tw, k.th))
          << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th;
    }
  }
}

// The source handed over in bands of the rows areaReduceBandRows names, each
// band a block of its own between guards: the target is the one the whole
// source gives, whatever the bands' size.
TEST(AreaReduce, BandsOfAnySizeGiveTheWholeReduction) {
  for (const Ratio& k : kRatios) {
    const std::vector<uint32_t> source = editorLike(k.sw, k.sh, 5);
    const std::vector<uint32_t> whole = reducedWhole(source, k.sw, k.sh, k.tw, k.th);
    for (const int32_t step : {1, 2, 5, 17}) {
      OwnedCanvas target(k.tw, k.th);
      std::vector<uint32_t> table(static_cast<size_t>(areaReduceTablePixels(k.tw, k.sw)));
      AreaReduction reduction;
      ASSERT_TRUE(beginAreaReduce(reduction, k.sw, k.sh, target.canvas, table.data()));
      for (int64_t done = 0; done < k.th; done += step) {
        int64_t first = 0, end = 0;
        areaReduceBandRows(reduction, done + step, first, end);
        ASSERT_LE(0, first);
        ASSERT_LE(first, end);
        ASSERT_LE(end, k.sh);
        GuardedBlock band((end - first) * k.sw, 0);
        std::copy(source.begin() + first * k.sw, source.begin() + end * k.sw, band.data());
        areaReduceBand(reduction, band.data(), first, done + step);
      }
      EXPECT_EQ(target.pixels, whole) << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th << " by " << step;
    }
  }
}

// A window of the target, handed only the source columns it takes (rows of
// that width, with noise all around them), gets exactly its pixels of the
// whole reduction, and nothing outside it is written: at every ratio, over
// bands of one row and more, windows at the edges and inside.
TEST(AreaReduce, WindowsGetTheirPixelsOfTheWholeReductionAlone) {
  struct Window {
    int32_t x0, x1, y0, y1;  // in 60ths of the target's sides
  };
  const Window windows[] = {{0, 60, 0, 60}, {0, 7, 0, 60}, {20, 41, 13, 37}, {53, 60, 50, 60}, {30, 31, 0, 1}};
  for (const Ratio& k : kRatios) {
    const std::vector<uint32_t> source = editorLike(k.sw, k.sh, 7);
    const std::vector<uint32_t> whole = reducedWhole(source, k.sw, k.sh, k.tw, k.th);
    for (const Window& w : windows) {
      OwnedCanvas target(k.tw, k.th);
      std::vector<uint32_t> table(static_cast<size_t>(areaReduceTablePixels(k.tw, k.sw)));
      AreaReduction reduction;
      ASSERT_TRUE(beginAreaReduce(reduction, k.sw, k.sh, target.canvas, table.data()));
      int64_t x0 = int64_t{w.x0} * k.tw / 60, x1 = std::max<int64_t>(x0 + 1, int64_t{w.x1} * k.tw / 60);
      int64_t y0 = int64_t{w.y0} * k.th / 60, y1 = std::max<int64_t>(y0 + 1, int64_t{w.y1} * k.th / 60);
      if (reduction.fourToThreeRows) {
        x0 = x0 / 3 * 3;
        x1 = std::min<int64_t>(k.tw, (x1 + 2) / 3 * 3);
        y0 = y0 / 3 * 3;
        y1 = std::min<int64_t>(k.th, (y1 + 2) / 3 * 3);
      }
      int64_t s0 = 0, s1 = 0;
      areaReduceSourceColumns(reduction, x0, x1, s0, s1);
      ASSERT_LE(0, s0);
      ASSERT_LE(s1, k.sw);
      const int64_t stride = s1 - s0;
      Random random{static_cast<uint32_t>(k.tw + 7 * w.x0)};
      for (const int64_t step : {int64_t{1}, int64_t{3}, int64_t{11}}) {
        if (reduction.fourToThreeRows && step % 3 != 0) continue;
        // Each run on the tables the first begin computed.
        ASSERT_TRUE(resumeAreaReduce(reduction, k.sw, k.sh, target.canvas, table.data()));
        restartAreaReduce(reduction, x0, x1, y0, stride);
        for (int64_t done = y0; done < y1; done += step) {
          const int64_t bandEnd = std::min(done + step, y1);
          int64_t first = 0, end = 0;
          areaReduceBandRows(reduction, bandEnd, first, end);
          ASSERT_LE(0, first);
          ASSERT_LE(end, k.sh);
          // A row's whole length of noise before and after the rows.
          GuardedBlock band(2 * k.sw + (end - first) * stride, 0);
          for (int64_t i = 0; i < 2 * k.sw + (end - first) * stride; ++i) band.data()[i] = random.next();
          uint32_t* pixels = band.data() + k.sw - s0;
          for (int64_t y = first; y < end; ++y) {
            std::copy(source.begin() + y * k.sw + s0, source.begin() + y * k.sw + s1, pixels + (y - first) * stride + s0);
          }
          areaReduceBand(reduction, pixels, first, bandEnd);
        }
        int64_t wrong = 0;
        for (int64_t y = 0; y < k.th; ++y) {
          for (int64_t x = 0; x < k.tw; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const uint32_t expected = inside ? whole[y * k.tw + x] : OwnedCanvas::kUntouched;
            wrong += target.pixels[y * k.tw + x] != expected ? 1 : 0;
          }
        }
        EXPECT_EQ(wrong, 0) << k.sw << "x" << k.sh << " to " << k.tw << "x" << k.th << ", columns " << x0 << " to "
                            << x1 << ", rows " << y0 << " to " << y1 << ", by " << step;
        std::fill(target.pixels.begin(), target.pixels.end(), OwnedCanvas::kUntouched);
      }
    }
  }
}

}  // namespace
}  // namespace plomir
