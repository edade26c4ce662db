/*
 * Checks the mapping between content scales and editor sizes from both ends. Scales from 1 to 4
 * give sizes from 1024x680 to 4096x2720, and those sizes must pass isEditorSize and come back
 * unchanged from nearestEditorSize. Sizes off that path must be refused and moved to an expected
 * neighbour, which must itself be accepted.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "editor/draw/editor_size.h"

namespace plomir {
namespace {

TEST(EditorSize, ScalesRoundEachSideOnItsOwn) {
  struct Case {
    double scale;
    int32_t width, height;
  };
  // At 1.0005 the sides are 1024.512 and 680.34, so the width rounds up to 1025 while the height
  // stays at 680.
  const Case cases[] = {{1.0, 1024, 680}, {1.25, 1280, 850}, {1.5, 1536, 1020}, {2.0, 2048, 1360},
                        {1.0005, 1025, 680}, {3.0, 3072, 2040}, {4.0, 4096, 2720}};
  for (const Case& c : cases) {
    const EditorSize size = editorSizeForScale(c.scale);
    EXPECT_EQ(size.width, c.width) << c.scale;
    EXPECT_EQ(size.height, c.height) << c.scale;
  }
}

// Every size a scale gives is accepted, so a host that resizes to what a
// content scale asked for is never refused; sweep the scales finely.
TEST(EditorSize, EverySizeAScaleGivesIsAnEditorSizeAndItsOwnNearest) {
  for (int32_t step = 0; step <= 300000; ++step) {
    const double scale = 1.0 + 3.0 * step / 300000.0;
    const EditorSize size = editorSizeForScale(scale);
    ASSERT_TRUE(isEditorSize(size.width, size.height)) << scale;
    const EditorSize same = nearestEditorSize(size.width, size.height);
    ASSERT_EQ(same.width, size.width);
    ASSERT_EQ(same.height, size.height);
  }
}

TEST(EditorSize, OtherSizesAreRefusedAndMovedToTheNearest) {
  struct Case {
    int64_t width, height;
    bool valid;
    int32_t nearWidth, nearHeight;
  };
  // For 2000x1000 the closest point on the 1024:680 line has scale (2000 * 1024 + 1000 * 680) /
  // (1024 * 1024 + 680 * 680), about 1.8055, which rounds to 1849x1228.
  const Case cases[] = {
      {1024, 681, false, 1024, 680},
      {1023, 680, false, 1024, 680},
      {2000, 1000, false, 1849, 1228},
      {0, 0, false, 1024, 680},
      {-5000, -5000, false, 1024, 680},
      {4097, 2720, false, 4096, 2720},
      {int64_t{1} << 40, int64_t{1} << 40, false, 4096, 2720},
      {4096, 2720, true, 4096, 2720},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isEditorSize(c.width, c.height), c.valid) << c.width << "x" << c.height;
    const EditorSize near = nearestEditorSize(c.width, c.height);
    EXPECT_EQ(near.width, c.nearWidth) << c.width << "x" << c.height;
    EXPECT_EQ(near.height, c.nearHeight) << c.width << "x" << c.height;
    EXPECT_TRUE(isEditorSize(near.width, near.height));
  }
}

}  // namespace
}  // namespace plomir
