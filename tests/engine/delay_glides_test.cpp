#include "engine/delay_glides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/material_engine.h"
#include "tests/engine/engine_fixture.h"

namespace plomir {
namespace {

using testing::EnginePtr;

// Delays of every kind of distance from their targets: far, near, on it, a
// unit in the last place short, and both signs of the step.
void fillDelays(MaterialEngine& e) {
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 2; ++c) {
      const int i = 2 * k + c;
      const double t = 3.0 + 2047.3 * i;
      e.targetDelay[k][c] = t;
      double d = 32765.0 - 1911.7 * i;
      if (i == 3) d = t;
      if (i == 4) d = std::nextafter(t, 0.0);
      if (i == 5) d = std::nextafter(t, 1e9);
      if (i == 6) d = t + 1e-9;
      e.currentDelay[k][c] = d;
    }
  }
}

// Every width the processor offers against the frame's own expression, lane
// by lane and frame by frame; nothing but the current delays may change.
TEST(DelayGlides, EveryWidthMovesEachDelayAsTheFramesDo) {
  const double glides[] = {1.0 / (0.0195 * 48000.0 + 1.0), 1.0, 0.5, 1e-300, 0.0};
  const int runs[] = {0, 1, 31, 32, 1000};
  EnginePtr reference(createMaterialEngine());
  EnginePtr e(createMaterialEngine());
  ASSERT_TRUE(glideLanes() == 2 || glideLanes() == 4 || glideLanes() == 8);
  for (double g : glides) {
    for (int run : runs) {
      fillDelays(*reference);
      reference->delayGlide = g;
      std::memcpy(e.get(), reference.get(), sizeof(MaterialEngine));
      for (int j = 0; j < run; ++j)
        for (int k = 0; k < 8; ++k)
          for (int c = 0; c < 2; ++c) {
            const double d = reference->currentDelay[k][c];
            reference->currentDelay[k][c] = (reference->targetDelay[k][c] - d) * g + d;
          }
      const MaterialEngine& want = *reference;
      for (int lanes : {2, 4, 8}) {
        fillDelays(*e);
        if (!glideDelaysIn(lanes, *e, run)) {
          EXPECT_GT(lanes, glideLanes());
          continue;
        }
        EXPECT_EQ(std::memcmp(e.get(), &want, sizeof(MaterialEngine)), 0)
            << lanes << " lanes, glide " << g << ", " << run << " frames";
      }
    }
  }
  EXPECT_FALSE(glideDelaysIn(3, *e, 1));
}

// A glide step holds only where it leaves every one of the 16 delays as it is.
TEST(DelayGlides, GlidesHoldOnlyWhereNoDelayMoves) {
  EnginePtr e(createMaterialEngine());
  e->delayGlide = 1.0 / (0.0195 * 48000.0 + 1.0);
  auto still = [&e]() {
    for (int k = 0; k < 8; ++k)
      for (int c = 0; c < 2; ++c) {
        e->targetDelay[k][c] = 100.0 + 37.0 * k + c;
        // Two units short: the step there is far below half a unit.
        e->currentDelay[k][c] = std::nextafter(std::nextafter(e->targetDelay[k][c], 0.0), 0.0);
      }
  };
  still();
  EXPECT_TRUE(glidesHold(*e));
  for (int i = 0; i < 16; ++i) {
    still();
    e->currentDelay[i / 2][i % 2] -= 1.0;
    EXPECT_FALSE(glidesHold(*e)) << "delay " << i;
  }
  still();
  e->delayGlide = 1.0;
  EXPECT_FALSE(glidesHold(*e));
}

}  // namespace
}  // namespace plomir
