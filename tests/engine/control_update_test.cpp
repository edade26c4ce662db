/*
 * Checks how control updates turn knob settings into the coefficients the engine runs on: delay
 * lengths, feedback, gains, the LFO phase and the cracking shape. makeEngine and makePresetEngine
 * return an engine whose coefficients are already computed, so several tests read them straight
 * away. The others change targets or shape state, call controlUpdate, where one call stands for 32
 * samples, and look at what moved. Expected values are compared exactly where the mapping must
 * land on them, and with a tolerance where the written number is rounded.
 */
#include "engine/control_update.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/material_engine.h"
#include "params/param_table.h"
#include "tests/engine/engine_fixture.h"

namespace plomir {
namespace {

using testing::EnginePtr;
using testing::kPlainSetting;
using testing::makeEngine;
using testing::makePresetEngine;

// The coefficients that follow Viscosity, Keep Lows and the rate are kept
// between updates; each change of one of them must reach them, both while a
// knob glides and when the rate changes under a running engine.
TEST(ControlUpdate, KeptCoefficientsFollowViscosityKeepLowsAndRate) {
  // Compares bytes, not values, so a kept coefficient that is off by a single rounding step fails
  // too. The label says which stage of the test disagreed.
  auto expectSameCoefficients = [](const MaterialEngine& a, const MaterialEngine& b, const char* when) {
    const double pairs[][2] = {{a.delayGlide, b.delayGlide}, {a.lowCoef, b.lowCoef},
                               {a.lowEnable, b.lowEnable},   {a.attackCoef, b.attackCoef},
                               {a.releaseCoef, b.releaseCoef}, {a.sampleGlide, b.sampleGlide}};
    for (const auto& p : pairs) EXPECT_EQ(std::memcmp(&p[0], &p[1], sizeof(double)), 0) << when;
    EXPECT_EQ(std::memcmp(a.dampCoef, b.dampCoef, sizeof a.dampCoef), 0) << when;
  };
  EnginePtr running = makePresetEngine(0, 48000.0);
  for (int i = 0; i < 40; ++i) controlUpdate(*running, false);

  // Mid-glide of one knob at a time: a fresh engine given the same smoothed
  // values computes the same. It passes through another rate on the way, so
  // that it computes everything whatever it kept.
  double values[20];
  for (ParamId knob : {kParamViscosity, kParamKeepLows}) {
    running->target[knob] = knob == kParamViscosity ? 0.93 : 0.0;
    for (int i = 0; i < 3; ++i) controlUpdate(*running, false);
    std::memcpy(values, running->smoothed, sizeof values);
    // Guards the test itself: had the knob already arrived, the comparison below would no longer
    // cover a glide.
    EXPECT_NE(values[knob], running->target[knob]);
    EnginePtr fresh = makeEngine(values, 8000.0);
    setSampleRate(*fresh, 48000.0);
    expectSameCoefficients(*running, *fresh, knob == kParamViscosity ? "Viscosity gliding" : "Keep Lows gliding");
    // Ends the glide by hand, so that the next pass of the loop has this knob at rest and moves
    // the other one alone.
    running->smoothed[knob] = running->target[knob];
    controlUpdate(*running, false);
  }

  // Settled knobs, then a new rate alone.
  setSampleRate(*running, 48000.0);
  for (int i = 0; i < 3; ++i) controlUpdate(*running, false);
  // Takes the targets, not the smoothed values, so the running engine must have settled on them
  // for the fresh one to match.
  std::memcpy(values, running->target, sizeof values);
  // No controlUpdate comes between this call and the comparison: setSampleRate itself has to bring
  // the kept coefficients to the new rate.
  setSampleRate(*running, 96000.0);
  EnginePtr fresh = makeEngine(values, 96000.0);
  expectSameCoefficients(*running, *fresh, "after the rate change");
  // The loop above left the Keep Lows target at 0, which switches the low path off.
  EXPECT_EQ(running->lowEnable, 0.0);
}

TEST(ControlUpdate, PlainSettingRingsOnExactHarmonicsOfFortyHertz) {
  EnginePtr e = makeEngine(kPlainSetting, 48000.0);
  // Line k holds one period of harmonic k + 1 of 40 Hz: 48000 / 40 = 1200 samples for the first,
  // 48000 / 280 = 171.43 for the seventh.
  const double delays[8] = {1200.0, 600.0, 400.0, 300.0, 240.0, 200.0, 48000.0 / 280.0, 150.0};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(e->targetDelay[k][0], delays[k]) << k;
    EXPECT_EQ(e->targetDelay[k][1], delays[k]) << k;
    EXPECT_EQ(e->currentDelay[k][0], delays[k]) << k;
  }
  EXPECT_NEAR(e->targetDelay[6][0], 171.4286, 5e-5);
  EXPECT_EQ(e->shape.bendPosition, 0.0);
  // T60 of 0.06 s: 60 dB over 0.06 s, taken over one trip round each line.
  EXPECT_NEAR(e->feedback[0], 0.056234, 5e-7);
  EXPECT_NEAR(e->feedback[7], 0.697831, 5e-7);
  EXPECT_EQ(e->outputGain, 1.0);
  EXPECT_EQ(e->lowEnable, 0.0);
  EXPECT_EQ(e->lowCoef, 0.0);
  EXPECT_EQ(e->texDrive, 1.0);
  EXPECT_EQ(e->texDiv, 1.0);
  EXPECT_EQ(e->sideGain, 0.0);
  EXPECT_EQ(e->delayGlide, 1.0 / 73.0);
}

TEST(ControlUpdate, PresetZeroCoefficientsAtFortyEightKilohertz) {
  EnginePtr e = makePresetEngine(0, 48000.0);
  const double left[8] = {398.283, 235.031, 163.140, 119.074, 93.678, 77.092, 63.760, 53.202};
  const double right[8] = {397.472, 234.074, 162.145, 118.106, 92.727, 76.154, 62.856, 52.340};
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(e->targetDelay[k][0], left[k], 5e-4) << k;
    EXPECT_NEAR(e->targetDelay[k][1], right[k], 5e-4) << k;
  }
  EXPECT_NEAR(e->feedback[0], 0.97793, 5e-6);
  EXPECT_NEAR(e->feedback[1], 0.98692, 5e-6);
  EXPECT_NEAR(e->feedback[2], 0.99090, 5e-6);
  // Feedback rises as the lines get shorter until it reaches 0.992; from the fourth line on it is
  // exactly that, so no tolerance is needed.
  for (int k = 3; k < 8; ++k) EXPECT_EQ(e->feedback[k], 0.992) << k;
  EXPECT_NEAR(e->dampCoef[0], 0.77393, 5e-6);
  EXPECT_NEAR(e->lowCoef, 0.014045, 5e-7);
  EXPECT_EQ(e->lowEnable, 1.0);
  EXPECT_EQ(e->texDrive, 2.96);
  EXPECT_NEAR(e->texDiv, 1.644, 1e-15);
  EXPECT_NEAR(e->sideGain, 1.088, 1e-15);
  EXPECT_NEAR(e->delayGlide, 0.00061418, 5e-9);
}

TEST(ControlUpdate, OutputAndKeepLowsMapping) {
  struct Case {
    double output;
    double gain;
    double tolerance;
  };
  // The three points lie on a line in decibels, 24 * output - 18: 0 gives -18 dB (0.1259), 1 gives
  // +6 dB (1.9953), and 0.75 gives 0 dB, which must be a gain of exactly 1.
  for (const Case& c : {Case{0.75, 1.0, 0.0}, Case{0.0, 0.1259, 1e-4}, Case{1.0, 1.9953, 1e-4}}) {
    double values[20];
    std::memcpy(values, kPlainSetting, sizeof values);
    values[kParamOutput] = c.output;
    EnginePtr e = makeEngine(values, 48000.0);
    EXPECT_NEAR(e->outputGain, c.gain, c.tolerance) << c.output;
  }
  struct LowCase {
    double lows;
    double enable;
  };
  // The switch sits just above 0.003: that value itself still counts as off.
  for (const LowCase& c : {LowCase{0.003, 0.0}, LowCase{0.0031, 1.0}, LowCase{1.0, 1.0}}) {
    double values[20];
    std::memcpy(values, kPlainSetting, sizeof values);
    values[kParamKeepLows] = c.lows;
    EnginePtr e = makeEngine(values, 48000.0);
    EXPECT_EQ(e->lowEnable, c.enable) << c.lows;
    if (c.lows == 1.0) {
      // 1 - exp(-2 pi * 240 / 48000) = 1 - exp(-0.0314159) = 0.0309276.
      EXPECT_NEAR(e->lowCoef, 0.0309276, 1e-5);  // one-pole at 240 Hz
    }
  }
}

TEST(ControlUpdate, ZeroWidthGivesIdenticalDelaysEvenWhenDamaged) {
  double values[20];
  std::memcpy(values, kMaterialPresets[5].values, sizeof values);
  values[kParamStereoWidth] = 0.0;
  EnginePtr e = makeEngine(values, 48000.0);
  for (int k = 0; k < 8; ++k) e->shape.cells[k] = 0.9;
  controlUpdate(*e, false);
  // Shows that damage was really in play; with none, equal delays would say nothing about the
  // damaged case.
  EXPECT_GT(e->damage, 0.0);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(e->targetDelay[k][0], e->targetDelay[k][1]) << k;
}

TEST(ControlUpdate, HoldShapeFreezesTheShapeWhileTheLfoRuns) {
  double values[20];
  std::memcpy(values, kMaterialPresets[5].values, sizeof values);
  values[kParamHoldShape] = 1.0;
  EnginePtr e = makeEngine(values, 48000.0);
  // Uneven cells, a bend in motion and a raised envelope give an update something to change, so an
  // unchanged shape means it was held.
  for (int k = 0; k < 8; ++k) e->shape.cells[k] = 0.0625 * k;
  e->shape.bendPosition = 0.3;
  e->shape.bendVelocity = -2.0;
  e->envelope = 1.0;
  const ShapeState held = e->shape;
  const double phase = e->lfoPhase;
  // Read before Body Tune is raised. The 500 updates below give the knob time to glide, and a
  // higher tune must shorten the delay.
  const double delay = e->targetDelay[2][0];
  e->target[kParamBodyTune] = 0.9;
  for (int i = 0; i < 500; ++i) controlUpdate(*e, false);
  EXPECT_EQ(std::memcmp(&held, &e->shape, sizeof held), 0);
  EXPECT_NE(e->lfoPhase, phase);
  EXPECT_LT(e->targetDelay[2][0], delay);  // Body Tune still acts on the held shape
}

TEST(ControlUpdate, LfoPhaseStaysInItsCycle) {
  for (double rate : {8000.0, 48000.0, 192000.0}) {
    for (double motion : {0.0, 0.37, 1.0}) {
      double values[20];
      std::memcpy(values, kPlainSetting, sizeof values);
      values[kParamMotionRate] = motion;
      EnginePtr e = makeEngine(values, rate);
      for (int i = 0; i < 20000; ++i) {
        controlUpdate(*e, false);
        ASSERT_GE(e->lfoPhase, 0.0);
        // The range is half open: a phase that reaches 1 has to wrap to the start of the cycle.
        ASSERT_LT(e->lfoPhase, 1.0);
      }
    }
  }
  double values[20];
  std::memcpy(values, kPlainSetting, sizeof values);
  values[kParamMotionRate] = 1.0;
  EnginePtr e = makeEngine(values, 48000.0);
  const double before = e->lfoPhase;
  controlUpdate(*e, false);
  // 48000 / 32 = 1500 updates a second, so 8 Hz advances the phase by 8 / 1500 = 1 / 187.5 per
  // update.
  EXPECT_NEAR(e->lfoPhase - before, 1.0 / 187.5, 1e-7);  // 8 Hz
}

TEST(ControlUpdate, FullStrainCracksEveryCellAtItsGrowthRate) {
  double values[20];
  std::memcpy(values, kMaterialPresets[0].values, sizeof values);
  values[kParamFracture] = 1.0;
  values[kParamForce] = 1.0;
  values[kParamBend] = 1.0;
  values[kParamAudioReactivity] = 0.0;
  EnginePtr e = makeEngine(values, 48000.0);
  const double dtc = 32.0 / 48000.0;
  // Index of the first update that ends with the bend past 0.48, and of the first that ends with
  // all cells at 1; -1 means not yet.
  int passed = -1;
  int full = -1;
  for (int i = 0; i < 3000 && full < 0; ++i) {
    const ShapeState before = e->shape;
    controlUpdate(*e, false);
    EXPECT_EQ(e->shape.cells[0], e->shape.cells[7]);
    if (passed < 0 && e->shape.bendPosition > 0.48) passed = i;
    if (passed >= 0 && e->shape.bendPosition > 0.5) {
      for (int k = 0; k < 8; ++k)
        if (e->shape.cells[k] < 1.0) {
          EXPECT_NEAR(e->shape.cells[k] - before.cells[k], 7.35 * dtc, 1e-12) << k;
        }
    }
    bool all = true;
    for (double c : e->shape.cells) all = all && c == 1.0;
    if (all) full = i;
  }
  // Both events must have happened within the 3000 updates, or the time between them below would
  // mean nothing.
  ASSERT_GE(passed, 0);
  ASSERT_GE(full, 0);
  // Past a bend of 0.48 every strain is 1: even a cell still at 0 then fills
  // within 1/7.35 s.
  EXPECT_LE((full - passed) * dtc, 1.0 / 7.35 + dtc);
  EXPECT_EQ(e->damage, 1.0);
}

TEST(ControlUpdate, UnstrainedCellsHealWithTheRepairTime) {
  // Repair Time 0 heals with a time constant of 0.08 s; Fracture 0 and no
  // bend leave every strain at 0.
  EnginePtr e = makeEngine(kPlainSetting, 48000.0);
  for (double& c : e->shape.cells) c = 1.0;
  const double dtc = 32.0 / 48000.0;
  controlUpdate(*e, false);
  // The first step removes dtc / 0.08 = 1/120 of the cell, leaving 0.99167.
  for (double c : e->shape.cells) EXPECT_EQ(c, 1.0 - 1.0 * 1.0 * dtc / 0.08);
  // Starts at 1 because one update has already run, which makes 120 in all.
  for (int i = 1; i < 120; ++i) controlUpdate(*e, false);  // 0.08 s
  // Each step takes a share of what is left, so (1 - 1/120)^120 = 0.3663 remains. The tolerance
  // covers its distance from the continuous decay, exp(-1) = 0.3679.
  for (double c : e->shape.cells) EXPECT_NEAR(c, 0.3679, 0.003);
}

}  // namespace
}  // namespace plomir
