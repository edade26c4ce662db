/*
 * Runs an engine for a long stretch at each of three sample rates while its parameters jump and
 * its input carries NaN, infinities and huge values. Each round sets parameters, now and then
 * resets, then feeds a block of 1 to 512 frames, checking the outputs frame by frame and the state
 * through firstViolation after the block. The delay lines are scanned once per rate, after the
 * last block. One seeded Noise makes all random choices of a run, so an added or removed draw
 * changes everything after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/material_engine.h"
#include "params/param_table.h"
#include "tests/engine/engine_fixture.h"

namespace plomir {
namespace {

using testing::EnginePtr;
using testing::Noise;

#ifdef PLOMIR_SHORT_SOAK
constexpr double kSecondsPerRate = 15.0;  // instrumented builds run several times slower
#else
constexpr double kSecondsPerRate = 120.0;
#endif

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NaN fails both comparisons and so counts as outside.
bool inside(double v, double lo, double hi) { return v >= lo && v <= hi; }

// The first state variable found outside its range, or an empty string.
std::string firstViolation(const MaterialEngine& e) {
  auto name = [](const char* field, int i) { return std::string(field) + "[" + std::to_string(i) + "]"; };
  for (int n = 0; n < 20; ++n) {
    if (!inside(e.target[n], 0.0, 1.0)) return name("target", n);
    if (!inside(e.smoothed[n], 0.0, 1.0)) return name("smoothed", n);
  }
  for (int k = 0; k < 8; ++k)
    if (!inside(e.shape.cells[k], 0.0, 1.0)) return name("cells", k);
  if (!inside(e.shape.bendPosition, -1.0, 1.0)) return "bendPosition";
  if (!inside(e.shape.bendVelocity, -3.0, 3.0)) return "bendVelocity";
  if (!inside(e.damage, 0.0, 1.0)) return "damage";
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 8; ++k) {
      if (!inside(e.targetDelay[k][c], 3.0, 32765.0)) return name("targetDelay", c * 8 + k);
      if (!inside(e.currentDelay[k][c], 3.0, 32765.0)) return name("currentDelay", c * 8 + k);
      if (!inside(e.loopState[k][c], -40.0, 40.0)) return name("loopState", c * 8 + k);
    }
    if (!inside(e.lowState[c], -16.0, 16.0)) return name("lowState", c);
    if (!inside(e.dcInput[c], -1e6, 1e6)) return name("dcInput", c);
    if (!inside(e.dcState[c], -1e6, 1e6)) return name("dcState", c);
  }
  for (int k = 0; k < 8; ++k) {
    if (!inside(e.feedback[k], 0.0, 0.992)) return name("feedback", k);
    if (!(e.dampCoef[k] > 0.0 && e.dampCoef[k] < 1.0)) return name("dampCoef", k);
  }
  if (!(e.lfoPhase >= 0.0 && e.lfoPhase < 1.0)) return "lfoPhase";
  if (e.writeIndex < 0 || e.writeIndex > kLineMask) return "writeIndex";
  if (!inside(e.envelope, 0.0, 16.0)) return "envelope";
  if (!inside(e.lowCoef, 0.0, 1.0)) return "lowCoef";
  if (e.lowEnable != 0.0 && e.lowEnable != 1.0) return "lowEnable";
  if (!inside(e.texDrive, 1.0, 8.0)) return "texDrive";
  if (!inside(e.texDiv, 1.0, 3.3)) return "texDiv";
  if (!inside(e.sideGain, 0.0, 1.6)) return "sideGain";
  if (!inside(e.outputGain, 0.1258, 1.9954)) return "outputGain";
  if (!(e.delayGlide > 0.0 && e.delayGlide <= 1.0)) return "delayGlide";
  if (!inside(e.bodyBlend, 0.48, 0.97)) return "bodyBlend";
  if (!inside(e.foldDrive, 2.1, 11.1)) return "foldDrive";
  if (!inside(e.foldAmount, 0.0, 0.52)) return "foldAmount";
  return {};
}

// A parameter value as a careless host might send it: mostly ordinary,
// sometimes an edge, sometimes garbage.
double randomValue(Noise& rng) {
  const double edges[] = {0.0, 1.0, 0.75, 0.003, 0.5, kNaN, -1.0, 2.0, kInf, -kInf};
  // Ten picks in 16 give an ordinary value in [0, 1); the other six draw evenly from the ten
  // edges.
  const uint64_t pick = rng.next() % 16;
  if (pick < 10) return rng.uniform();
  return edges[rng.next() % 10];
}

// Of 4096 draws, on average one is NaN, one infinite, one of size 1e300, and 37 (picks 3 to 39)
// are spikes of 16.
double randomInput(Noise& rng, double loudness) {
  const uint64_t pick = rng.next() % 4096;
  if (pick == 0) return kNaN;
  if (pick == 1) return (rng.next() & 1) ? kInf : -kInf;
  if (pick == 2) return (rng.next() & 1) ? 1e300 : -1e300;
  if (pick < 40) return (rng.next() & 1) ? 16.0 : -16.0;  // impulses
  return rng.bipolar() * loudness;
}

TEST(EngineSoak, LoudInputWithEveryParameterJumpingStaysBounded) {
  for (double rate : {8000.0, 48000.0, 192000.0}) {
    EnginePtr e(createMaterialEngine());
    ASSERT_NE(e, nullptr);
    setSampleRate(*e, rate);
    Noise rng(0x5eed0000u + static_cast<uint64_t>(rate));
    const int64_t total = static_cast<int64_t>(rate * kSecondsPerRate);
    int64_t done = 0;
    while (done < total) {
      for (uint32_t id = 0; id < 20; ++id) {
        if (id == kParamMaterialPreset && rng.next() % 64 != 0) continue;  // a recall overwrites the rest
        double v = randomValue(rng);
        // Bypass is on in about one round of ten, which leaves it time to glide back to the exact
        // 0 that the 0.98 check below needs.
        if (id == kParamBypass) v = rng.next() % 10 == 0 ? 1.0 : 0.0;
        setEngineParam(*e, id, v);
      }
      if (rng.next() % 2048 == 0) resetForProcessing(*e);
      const double loudness = rng.uniform() * 20.0;
      const int block = 1 + static_cast<int>(rng.next() % 512);
      for (int i = 0; i < block; ++i) {
        const StereoSample s = processSample(*e, randomInput(rng, loudness), randomInput(rng, loudness));
        ASSERT_TRUE(std::isfinite(s.left) && std::isfinite(s.right)) << rate << " frame " << done + i;
        ASSERT_LE(std::fabs(s.left), 16.0);
        ASSERT_LE(std::fabs(s.right), 16.0);
        // With mix settled at 0, output at unity and bypass off, the input passes at up to 16
        // without the limiter, so the 0.98 bound cannot be asked for. A bypass glide blends in dry
        // input too, hence the test for a smoothed value of exactly 0.
        const bool passThrough = e->smoothed[kParamMix] < 1e-9 && e->target[kParamMix] == 0.0 &&
                                 e->target[kParamOutput] == 0.75 && e->target[kParamBypass] < 0.5;
        if (!passThrough && e->smoothed[kParamBypass] == 0.0) {
          ASSERT_LE(std::fabs(s.left), 0.98) << rate << " frame " << done + i;
          ASSERT_LE(std::fabs(s.right), 0.98) << rate << " frame " << done + i;
        }
      }
      done += block;
      // The state is read between blocks, so a bad value may have arisen up to 512 frames before
      // the count reported.
      const std::string bad = firstViolation(*e);
      ASSERT_TRUE(bad.empty()) << bad << " at " << rate << " Hz, frame " << done;
    }
    // The comparison is false for NaN, so a NaN left in a line fails as well.
    for (const auto& channel : e->lines)
      for (const auto& line : channel)
        for (int i = 0; i < kLineLength; ++i) ASSERT_TRUE(std::fabs(line[i]) < 40.0f) << i;
  }
}

}  // namespace
}  // namespace plomir
