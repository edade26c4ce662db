/*
 * Checks how the engine's record is laid out and how it changes under construction, rate changes,
 * parameter writes, clears and resets. Parameter writes land in target, the smoothed copies follow
 * at control updates, and setSampleRate and resetForProcessing copy target over at once. Most
 * tests first dirty the state with fillShape or playNoise, since a clear of state that is already
 * zero would prove nothing. Many comparisons are exact or bytewise, so a change in rounding alone
 * can fail them.
 */
#include "engine/material_engine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>

#include "params/param_table.h"
#include "tests/engine/engine_fixture.h"

namespace plomir {
namespace {

using testing::EnginePtr;
using testing::makeEngine;
using testing::makePresetEngine;

// Every field becomes nonzero, so a partial clear shows. The cells run from 0.1 to 0.8 and average
// 3.6 / 8 = 0.45, the damage that the reset test expects.
void fillShape(MaterialEngine& e) {
  for (int k = 0; k < 8; ++k) e.shape.cells[k] = 0.1 * (k + 1);
  e.shape.bendPosition = -0.375;
  e.shape.bendVelocity = 1.25;
}

// The comparisons are by value: -0 passes as zero, while NaN does not.
bool shapeIsZero(const MaterialEngine& e) {
  for (double c : e.shape.cells)
    if (c != 0.0) return false;
  return e.shape.bendPosition == 0.0 && e.shape.bendVelocity == 0.0;
}

bool linesAreSilent(const MaterialEngine& e) {
  for (const auto& channel : e.lines)
    for (const auto& line : channel)
      for (int i = 0; i < kLineLength; ++i)
        if (line[i] != 0.0f) return false;
  return true;
}

// The seed is fixed, so each call plays the same sequence from its start.
void playNoise(MaterialEngine& e, int frames) {
  testing::Noise noise(7);
  for (int i = 0; i < frames; ++i) processSample(e, noise.bipolar(), noise.bipolar());
}

TEST(MaterialEngine, RecordHoldsItsFieldsInOrderWithTwoMebibytesOfLines) {
  // Two channels of eight lines with 32768 floats of 4 bytes each make 2097152 bytes.
  static_assert(sizeof(MaterialEngine::lines) == 2 * 1024 * 1024);
  const size_t order[] = {offsetof(MaterialEngine, target),       offsetof(MaterialEngine, smoothed),
                          offsetof(MaterialEngine, shape),        offsetof(MaterialEngine, sampleRate),
                          offsetof(MaterialEngine, damage),       offsetof(MaterialEngine, lines),
                          offsetof(MaterialEngine, loopState),    offsetof(MaterialEngine, currentDelay),
                          offsetof(MaterialEngine, targetDelay),  offsetof(MaterialEngine, feedback),
                          offsetof(MaterialEngine, dampCoef),     offsetof(MaterialEngine, lowState),
                          offsetof(MaterialEngine, dcInput),      offsetof(MaterialEngine, dcState),
                          offsetof(MaterialEngine, writeIndex),   offsetof(MaterialEngine, sampleCounter),
                          offsetof(MaterialEngine, lfoPhase),     offsetof(MaterialEngine, envelope),
                          offsetof(MaterialEngine, lowCoef),      offsetof(MaterialEngine, lowEnable),
                          offsetof(MaterialEngine, texDrive),     offsetof(MaterialEngine, texDiv),
                          offsetof(MaterialEngine, sideGain),     offsetof(MaterialEngine, outputGain),
                          offsetof(MaterialEngine, delayGlide)};
  // Only the order of neighbours is compared, so padding or a new field between two listed ones
  // passes, while swapping two fields fails.
  for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  // The two arrays of 20 doubles must fill the record up to shape with no gap, which puts it at
  // byte 320.
  EXPECT_EQ(offsetof(MaterialEngine, shape), 40 * sizeof(double));
}

TEST(MaterialEngine, ConstructionLoadsPresetZeroAtFortyEightKilohertz) {
  EnginePtr e(createMaterialEngine());
  ASSERT_NE(e, nullptr);
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(e->target[n], kMaterialPresets[0].values[n]) << n;
    EXPECT_EQ(e->smoothed[n], kMaterialPresets[0].values[n]) << n;
  }
  EXPECT_EQ(e->sampleRate, 48000.0);
  EXPECT_EQ(e->writeIndex, 0);
  EXPECT_EQ(e->sampleCounter, 0);
  EXPECT_EQ(e->outputGain, 1.0);
  // The delays start on their targets, so a new engine does not open with a glide in pitch.
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 8; ++k) EXPECT_EQ(e->currentDelay[k][c], e->targetDelay[k][c]);
  EXPECT_TRUE(linesAreSilent(*e));
}

TEST(MaterialEngine, SampleRateIsClampedAndRestartsTheBody) {
  struct Case {
    double rate;
    double stored;
  };
  // NaN and minus infinity both end at the lower limit, so the stored rate is always finite and
  // within 8000 to 192000.
  const Case cases[] = {{5000.0, 8000.0},
                        {44100.0, 44100.0},
                        {192001.0, 192000.0},
                        {1e12, 192000.0},
                        {std::numeric_limits<double>::quiet_NaN(), 8000.0},
                        {-std::numeric_limits<double>::infinity(), 8000.0}};
  for (const Case& c : cases) {
    EnginePtr e = makePresetEngine(0, 48000.0);
    playNoise(*e, 2000);
    // Written past setEngineParam, this leaves smoothed behind, so the 0.9 found there below can
    // only have come from setSampleRate.
    e->target[kParamBodyTune] = 0.9;
    setSampleRate(*e, c.rate);
    EXPECT_EQ(e->sampleRate, c.stored) << c.rate;
    EXPECT_EQ(e->smoothed[kParamBodyTune], 0.9);
    EXPECT_EQ(e->writeIndex, 0);
    EXPECT_EQ(e->envelope, 0.0);
    EXPECT_TRUE(linesAreSilent(*e));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(e->currentDelay[k][1], e->targetDelay[k][1]);
  }
}

TEST(MaterialEngine, SetEngineParamSnapsIntoTargetOnly) {
  struct Case {
    uint32_t id;
    double value;
    double stored;
  };
  // Continuous parameters are clamped to [0, 1], with NaN stored as 0, and 0.3 stays as it is.
  // Switches go to 0 or 1 with the threshold at 0.5, which itself counts as on.
  const Case cases[] = {{kParamBend, 1.7, 1.0},
                        {kParamBend, std::numeric_limits<double>::quiet_NaN(), 0.0},
                        {kParamTexture, -3.0, 0.0},
                        {kParamMix, 0.3, 0.3},
                        {kParamHoldShape, 0.5, 1.0},
                        {kParamHoldShape, 0.4999, 0.0},
                        {kParamBypass, 0.6, 1.0}};
  for (const Case& c : cases) {
    EnginePtr e = makePresetEngine(0, 48000.0);
    const double before = e->smoothed[c.id];
    setEngineParam(*e, c.id, c.value);
    EXPECT_EQ(e->target[c.id], c.stored) << c.id << " " << c.value;
    EXPECT_EQ(e->smoothed[c.id], before);
  }
}

TEST(MaterialEngine, IdsBeyondTheEditableOnesChangeNothing) {
  EnginePtr e = makePresetEngine(3, 48000.0);
  fillShape(*e);
  EnginePtr copy(createMaterialEngine());
  // Copying raw bytes takes padding along, so the memcmp below can cover the whole record. It
  // relies on the record owning nothing through pointers, because both engines are destroyed
  // separately.
  std::memcpy(copy.get(), e.get(), sizeof(MaterialEngine));
  for (uint32_t id : {20u, 21u, 22u, 0xFFFFFFFFu}) setEngineParam(*e, id, 0.5);
  EXPECT_EQ(std::memcmp(copy.get(), e.get(), sizeof(MaterialEngine)), 0);
}

TEST(MaterialEngine, RepairNowClearsTheShapeOnEitherEdge) {
  EnginePtr e = makePresetEngine(0, 48000.0);
  fillShape(*e);
  setEngineParam(*e, kParamRepairNow, 0.7);
  EXPECT_EQ(e->target[kParamRepairNow], 1.0);
  EXPECT_TRUE(shapeIsZero(*e));

  fillShape(*e);
  // The stored value is already 1, so this repeat is no edge and the refilled shape has to survive
  // it.
  setEngineParam(*e, kParamRepairNow, 1.0);
  EXPECT_EQ(e->shape.cells[7], 0.8);
  EXPECT_EQ(e->shape.bendVelocity, 1.25);

  setEngineParam(*e, kParamRepairNow, 0.0);
  EXPECT_EQ(e->target[kParamRepairNow], 0.0);
  EXPECT_TRUE(shapeIsZero(*e));
}

TEST(MaterialEngine, PresetRecallKeepsMixAndOutputAndClearsTheShape) {
  EnginePtr e = makePresetEngine(0, 48000.0);
  setEngineParam(*e, kParamMix, 0.3);
  setEngineParam(*e, kParamOutput, 0.2);
  setEngineParam(*e, kParamHoldShape, 1.0);
  setEngineParam(*e, kParamBypass, 1.0);
  setEngineParam(*e, kParamRepairNow, 1.0);
  fillShape(*e);
  // Set by hand to show that a recall clears the cells but does not recompute the damage derived
  // from them.
  e->damage = 0.45;
  double smoothedBefore[20];
  std::memcpy(smoothedBefore, e->smoothed, sizeof smoothedBefore);

  // Eight presets lie at steps of 1/7: 0.5 * 7 = 3.5 rounds up to index 4, stored as 4.0 / 7.0.
  setEngineParam(*e, kParamMaterialPreset, 0.5);

  for (int n = 0; n < 20; ++n) {
    if (n == kParamMix || n == kParamOutput) continue;
    EXPECT_EQ(e->target[n], kMaterialPresets[4].values[n]) << n;
  }
  EXPECT_EQ(e->target[kParamMaterialPreset], 4.0 / 7.0);
  EXPECT_EQ(e->target[kParamHoldShape], 0.0);
  EXPECT_EQ(e->target[kParamRepairNow], 0.0);
  EXPECT_EQ(e->target[kParamBypass], 0.0);
  EXPECT_EQ(e->target[kParamMix], 0.3);
  EXPECT_EQ(e->target[kParamOutput], 0.2);
  EXPECT_TRUE(shapeIsZero(*e));
  EXPECT_EQ(e->damage, 0.45);
  // The smoothed values stay put, so the sound glides to the recalled preset instead of jumping.
  EXPECT_EQ(std::memcmp(smoothedBefore, e->smoothed, sizeof smoothedBefore), 0);
}

// A host repeats an automation lane's value every cycle: the material
// already selected, by any value that snaps to it, is no new pick.
TEST(MaterialEngine, SelectedMaterialAgainChangesNothing) {
  EnginePtr e = makePresetEngine(0, 48000.0);
  setEngineParam(*e, kParamBend, 0.1);
  fillShape(*e);
  const ShapeState shape = e->shape;
  double targets[20];
  std::memcpy(targets, e->target, sizeof targets);
  // All three snap to index 0: 0.05 * 7 = 0.35 rounds down and -1.0 is clamped. A recall would
  // have wiped the filled shape. Below, 0.1 * 7 = 0.7 rounds up to 1 and does count as a pick.
  for (double v : {0.0, 0.05, -1.0}) setEngineParam(*e, kParamMaterialPreset, v);
  EXPECT_EQ(std::memcmp(targets, e->target, sizeof targets), 0);
  EXPECT_EQ(std::memcmp(&shape, &e->shape, sizeof shape), 0);
  setEngineParam(*e, kParamMaterialPreset, 0.1);  // snaps to GLASS TEETH
  EXPECT_EQ(e->target[kParamBend], kMaterialPresets[1].values[kParamBend]);
  EXPECT_TRUE(shapeIsZero(*e));
}

// A clear skips lines that no frame has written since the last one, so every
// way of processing must mark them, and a clear must unmark them only once
// they are empty: each round here writes after a clear that found nothing to do.
TEST(MaterialEngine, EveryClearEmptiesWhatAnyProcessingWroteSinceTheLast) {
  using Play = void (*)(MaterialEngine&);
  const Play plays[] = {
      [](MaterialEngine& e) { processSample(e, 0.5, -0.25); },
      [](MaterialEngine& e) {
        double in[33][2];
        // The input cycles through -0.5, 0 and 0.5. With 33 frames the run is one longer than the
        // control period of 32, so it spans a control update.
        for (int i = 0; i < 33; ++i) in[i][0] = in[i][1] = (i % 3 - 1) * 0.5;
        StereoSample out[33];
        processFrames(e, in, out, 33);
      },
  };
  using Clear = void (*)(MaterialEngine&);
  const Clear clears[] = {clearBuffers, resetForProcessing,
                          [](MaterialEngine& e) { setSampleRate(e, 44100.0); }};
  for (size_t p = 0; p < sizeof plays / sizeof plays[0]; ++p) {
    for (size_t c = 0; c < sizeof clears / sizeof clears[0]; ++c) {
      EnginePtr e(createMaterialEngine());
      for (int round = 0; round < 3; ++round) {
        clears[c](*e);
        // The second clear meets lines that are already empty; if it upset the record of what was
        // written, the next round's clear would leave sound behind.
        clears[c](*e);
        ASSERT_TRUE(linesAreSilent(*e)) << p << " " << c << " " << round;
        plays[p](*e);
        ASSERT_FALSE(linesAreSilent(*e)) << p << " " << c << " " << round;
      }
    }
  }
}

TEST(MaterialEngine, ResetKeepsAHeldShapeBitForBitAndEmptiesTheLines) {
  EnginePtr e = makePresetEngine(5, 48000.0);
  playNoise(*e, 5000);
  setEngineParam(*e, kParamHoldShape, 1.0);
  // Filled after the noise, because the control updates during playback would have moved the shape
  // away from these values.
  fillShape(*e);
  const ShapeState held = e->shape;
  e->target[kParamBodyTune] = 0.8;

  resetForProcessing(*e);

  EXPECT_EQ(std::memcmp(&held, &e->shape, sizeof held), 0);
  EXPECT_TRUE(linesAreSilent(*e));
  EXPECT_EQ(e->sampleCounter, 0);
  EXPECT_EQ(e->smoothed[kParamBodyTune], 0.8);
  // The tolerance is for rounding, as the tenths in the cells have no exact binary form.
  EXPECT_NEAR(e->damage, 0.45, 1e-15);  // the held cells still count
}

TEST(MaterialEngine, ResetWithoutHoldStartsTheShapeFromRest) {
  double values[20] = {};
  values[kParamBend] = 1.0;
  values[kParamForce] = 1.0;
  values[kParamMix] = 1.0;
  values[kParamOutput] = 0.75;
  EnginePtr e = makeEngine(values, 48000.0);
  // Leftovers from this shape would show in the spring values below, which start from rest.
  fillShape(*e);

  resetForProcessing(*e);

  // One step of the spring from rest toward the full push of 1, and no cell
  // under enough stress to crack.
  const double dtc = 32.0 / 48000.0;
  // One step gives a velocity of 8 * 32 / 48000, about 0.00533, and the position then moves by
  // that new velocity, not the old one. The match is exact, so regrouping the arithmetic in the
  // engine or here can break it in the last bit.
  EXPECT_EQ(e->shape.bendVelocity, dtc * (1.0 * 8.0 - 3.0 * 0.0));
  EXPECT_EQ(e->shape.bendPosition, 0.0 + e->shape.bendVelocity * dtc);
  for (double c : e->shape.cells) EXPECT_EQ(c, 0.0);
  EXPECT_EQ(e->damage, 0.0);
}

TEST(MaterialEngine, ControlUpdateRunsOnTheFirstFrameAfterAClearAndEvery32Frames) {
  EnginePtr e = makePresetEngine(0, 48000.0);
  // 77 is 2 * 32 + 13, so the clear falls inside a control period and must restart the count for
  // the next frame to update.
  playNoise(*e, 77);
  clearBuffers(*e);
  e->target[kParamBodyTune] = 1.0;
  const double before = e->smoothed[kParamBodyTune];

  processSample(*e, 0.0, 0.0);
  const double once = e->smoothed[kParamBodyTune];
  EXPECT_GT(once, before);
  EXPECT_EQ(e->sampleCounter, 1);
  // Frames 1 to 31 must leave the smoothed value alone; the call after the loop is frame 32 and
  // moves it again.
  for (int i = 1; i < 32; ++i) processSample(*e, 0.0, 0.0);
  EXPECT_EQ(e->smoothed[kParamBodyTune], once);
  processSample(*e, 0.0, 0.0);
  EXPECT_GT(e->smoothed[kParamBodyTune], once);
}

}  // namespace
}  // namespace plomir
