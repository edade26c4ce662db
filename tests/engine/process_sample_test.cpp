#include "engine/process_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/control_update.h"
#include "engine/delay_glides.h"
#include "engine/material_engine.h"
#include "engine/rest_state.h"
#include "params/param_table.h"
#include "tests/engine/engine_fixture.h"

namespace plomir {
namespace {

using testing::EnginePtr;
using testing::kPlainSetting;
using testing::makeEngine;
using testing::makePresetEngine;
using testing::Noise;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

EnginePtr withChanges(const double (&base)[20], std::initializer_list<std::pair<int, double>> changes,
                      double rate = 48000.0) {
  double values[20];
  std::memcpy(values, base, sizeof values);
  for (auto [id, v] : changes) values[id] = v;
  return makeEngine(values, rate);
}

TEST(ProcessSample, ImpulseThroughThePlainBody) {
  EnginePtr e = makeEngine(kPlainSetting, 48000.0);
  const StereoSample first = processSample(*e, 0.5, 0.0);
  EXPECT_EQ(first.left, 0.13);
  EXPECT_EQ(first.right, 0.13);
  // hi 0.5, z 0.26, then the DC blocker alone: 0.9975 * 0.26 - 0.26, halved by the width stage.
  const StereoSample second = processSample(*e, 0.0, 0.0);
  EXPECT_EQ(second.left, (0.9975 * 0.26 + (0.0 - 0.26)) / 2.0);
  EXPECT_EQ(second.right, second.left);
  EXPECT_NEAR(second.left, -0.000325, 1e-15);
  // Until the shortest line (150 samples) comes round only the DC blocker decays.
  double previous = second.left;
  for (int i = 2; i < 150; ++i) {
    const StereoSample s = processSample(*e, 0.0, 0.0);
    ASSERT_EQ(s.left, s.right) << i;
    ASSERT_EQ(s.left * 2.0, 0.9975 * (previous * 2.0)) << i;
    previous = s.left;
  }
  const StereoSample echo = processSample(*e, 0.0, 0.0);
  EXPECT_NEAR(echo.left, 0.004358, 5e-7);
  EXPECT_EQ(echo.right, echo.left);
}

TEST(ProcessSample, SettledZeroMixAtUnityPassesTheConditionedInputExactly) {
  EnginePtr e = withChanges(kMaterialPresets[5].values, {{kParamMix, 0.0}, {kParamOutput, 0.75}});
  Noise noise(11);
  const double specials[][2] = {{kNaN, 0.25}, {kInf, -kInf}, {1e300, -20.0}, {1e299, 4.0e-310}, {-0.0, 16.0}};
  for (int i = 0; i < 20000; ++i) {
    double l = noise.bipolar() * 3.0;
    double r = noise.bipolar();
    double el = l > 16.0 ? 16.0 : (l < -16.0 ? -16.0 : l);
    double er = r;
    if (i % 1000 < 5) {
      l = specials[i % 1000][0];
      r = specials[i % 1000][1];
      const double expected[][2] = {{0.0, 0.25}, {0.0, 0.0}, {0.0, -16.0}, {16.0, 4.0e-310}, {-0.0, 16.0}};
      el = expected[i % 1000][0];
      er = expected[i % 1000][1];
    }
    const StereoSample s = processSample(*e, l, r);
    ASSERT_EQ(std::memcmp(&s.left, &el, sizeof el), 0) << i;
    ASSERT_EQ(std::memcmp(&s.right, &er, sizeof er), 0) << i;
  }
}

TEST(ProcessSample, NonFiniteInputCountsAsSilenceEverywhere) {
  // One engine gets NaN and infinities on the left, the other plain zeros:
  // every output and every bit of state must agree.
  EnginePtr bad = makePresetEngine(3, 48000.0);
  EnginePtr good = makePresetEngine(3, 48000.0);
  Noise noise(5);
  const double junk[] = {kNaN, kInf, -kInf, -kNaN, 1e300};
  for (int i = 0; i < 30000; ++i) {
    const double r = noise.bipolar();
    const StereoSample a = processSample(*bad, junk[i % 5], r);
    const StereoSample b = processSample(*good, 0.0, r);
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
  }
  EXPECT_EQ(std::memcmp(bad.get(), good.get(), sizeof(MaterialEngine)), 0);
}

TEST(ProcessSample, BypassGlidesToTheExactDryInput) {
  EnginePtr e = makePresetEngine(5, 48000.0);
  Noise noise(3);
  for (int i = 0; i < 4800; ++i) processSample(*e, noise.bipolar(), noise.bipolar());
  setEngineParam(*e, kParamBypass, 1.0);
  int firstExact = -1;
  for (int i = 0; i < 9600; ++i) {
    const double l = noise.bipolar() * 0.5;
    const double r = noise.bipolar() * 0.5;
    const StereoSample s = processSample(*e, l, r);
    const bool exact = s.left == l && s.right == r;
    if (exact && firstExact < 0) firstExact = i;
    if (firstExact >= 0) {
      ASSERT_TRUE(exact) << i;
    }
  }
  // 1 - (1 - 1/385)^n passes 0.99999 after about 4427 frames.
  EXPECT_NEAR(firstExact, 4427, 3);
  EXPECT_GT(firstExact, 0);
  const StereoSample loud = processSample(*e, 20.0, kNaN);
  EXPECT_EQ(loud.left, 16.0);
  EXPECT_EQ(loud.right, 0.0);
}

TEST(ProcessSample, LimiterHoldsTheBoostedDrySignalBelowPointNineEight) {
  EnginePtr e = withChanges(kPlainSetting, {{kParamMix, 0.0}, {kParamOutput, 1.0}});
  const StereoSample quiet = processSample(*e, 0.3, -0.3);
  EXPECT_EQ(quiet.left, 0.3 * e->outputGain);
  EXPECT_EQ(quiet.right, -0.3 * e->outputGain);
  EXPECT_NEAR(quiet.left, 0.3 * 1.9953, 1e-4);
  double previous = 0.88;
  for (double in : {0.45, 0.6, 1.0, 4.0, 16.0}) {
    const StereoSample s = processSample(*e, in, -in);
    EXPECT_GT(s.left, previous) << in;
    EXPECT_LT(s.left, 0.98) << in;
    EXPECT_EQ(s.right, -s.left);
    previous = s.left;
  }
  const StereoSample huge = processSample(*e, 1e9, -1e9);  // conditioned to 16 first
  EXPECT_EQ(huge.left, previous);
}

TEST(ProcessSample, ZeroWidthGivesIdenticalChannels) {
  EnginePtr e = withChanges(kMaterialPresets[5].values, {{kParamStereoWidth, 0.0}, {kParamMix, 1.0}});
  Noise noise(9);
  for (int i = 0; i < 48000; ++i) {
    const StereoSample s = processSample(*e, noise.bipolar(), noise.bipolar() * 0.2);
    ASSERT_EQ(s.left, s.right) << i;
  }
  EXPECT_GT(e->damage, 0.0);
}

// Runs against single frames on two engines from one start: every output and
// in the end the whole record, lines included, to the bit. Bypass, mix and
// preset jumps land between runs, the glides they start change the output
// stages' coefficients at every control update, and the input carries
// non-finite values.
TEST(ProcessSample, FrameRunsMatchSingleFramesBitForBit) {
  struct Case {
    int preset;
    double rate;
  };
  for (const Case c : {Case{0, 48000.0}, Case{5, 48000.0}, Case{3, 8000.0}, Case{1, 192000.0}}) {
    EnginePtr single = makePresetEngine(c.preset, c.rate);
    EnginePtr runs = makePresetEngine(c.preset, c.rate);
    Noise noise(static_cast<uint64_t>(c.preset) + 3);
    int frame = 0;
    auto change = [&](uint32_t id, double v) {
      setEngineParam(*single, id, v);
      setEngineParam(*runs, id, v);
    };
    for (int round = 0; round < 600; ++round) {
      if (round == 100) change(kParamBypass, 1.0);
      if (round == 250) change(kParamBypass, 0.0);
      if (round == 300) change(kParamMix, 0.0);
      if (round == 400) change(kParamMaterialPreset, 5.0 / 7.0);
      // Lengths from 0 to 70 start anywhere in the control period, so runs
      // end on, start on and span control updates, odd and even.
      const int length = (round * 29) % 71;
      double in[70][2];
      for (int k = 0; k < length; ++k) {
        in[k][0] = noise.bipolar() * 2.0;
        in[k][1] = ((frame + k) % 97 == 13) ? kNaN : noise.bipolar();
      }
      StereoSample out[70];
      processFrames(*runs, in, out, length);
      for (int k = 0; k < length; ++k) {
        const StereoSample y = processSample(*single, in[k][0], in[k][1]);
        ASSERT_EQ(std::memcmp(&y, &out[k], sizeof y), 0) << "preset " << c.preset << " frame " << frame;
        ++frame;
      }
    }
    EXPECT_EQ(std::memcmp(single.get(), runs.get(), sizeof(MaterialEngine)), 0) << c.preset;
  }
}

// Runs with Mix and Output given frame by frame against single frames with
// both targets written before each: ramps through the exact pass-through
// setting (Mix 0, Output 0.75) and back, over sound and over silence long
// enough for the path to rest.
TEST(ProcessSample, FrameRunsWithLevelsMatchTargetsWrittenEveryFrame) {
  for (int preset : {1, 3}) {
    EnginePtr single = makePresetEngine(preset, 48000.0);
    EnginePtr runs = makePresetEngine(preset, 48000.0);
    Noise noise(static_cast<uint64_t>(preset) + 11);
    int frame = 0;
    bool rested = false;
    for (int round = 0; round < 9000; ++round) {
      const bool sound = round < 3000 || (round > 8800 && round < 8900);
      rested = rested || (bodyAtRest(*runs) && lowsAtRest(*runs));
      const int length = (round * 29) % 71;
      double in[70][2];
      double levels[70][2];
      for (int k = 0; k < length; ++k) {
        in[k][0] = sound ? noise.bipolar() : 0.0;
        in[k][1] = sound ? noise.bipolar() : 0.0;
        // Mix down to exactly 0 and held there, Output at 0.75 and then not,
        // then Mix up again.
        const double t = static_cast<double>((frame + k) % 25000) / 5000.0;
        levels[k][0] = t < 1.0 ? 1.0 - t : (t < 4.0 ? 0.0 : t - 4.0);
        levels[k][1] = t < 1.0 ? 0.75 + 0.2 * (1.0 - t) : (t >= 3.0 && t < 4.0 ? 0.6 : 0.75);
      }
      StereoSample out[70];
      processFrames(*runs, in, out, length, levels);
      for (int k = 0; k < length; ++k) {
        single->target[kParamMix] = levels[k][0];
        single->target[kParamOutput] = levels[k][1];
        const StereoSample y = processSample(*single, in[k][0], in[k][1]);
        ASSERT_EQ(std::memcmp(&y, &out[k], sizeof y), 0) << "preset " << preset << " frame " << frame;
        ++frame;
      }
    }
    EXPECT_TRUE(rested) << preset;
    settleRest(*runs);
    EXPECT_EQ(std::memcmp(single.get(), runs.get(), sizeof(MaterialEngine)), 0) << preset;
  }
}

// Motion Depth 0: once the spring settles, the targets stand still and each
// delay stops a few units in the last place short of its target, where the
// resting frames skip the glides. An impulse after a second of that must
// find the path exactly as whole frames leave it.
TEST(ProcessSample, DelaysStoppedShortOfStillTargetsRestAsWholeFramesLeaveThem) {
  for (int preset : {5, 7}) {
    EnginePtr whole = withChanges(kMaterialPresets[preset].values, {{kParamMotionDepth, 0.0}});
    EnginePtr runs = withChanges(kMaterialPresets[preset].values, {{kParamMotionDepth, 0.0}});
    whole->fullComputation = true;
    Noise noise(static_cast<uint64_t>(preset) + 5);
    int64_t frame = 0;
    int64_t heldAt = -1;
    while (frame < 60 * 48000 && (heldAt < 0 || frame < heldAt + 48000 + 4800)) {
      const int length = 25 + static_cast<int>(frame % 13);
      double in[40][2] = {};
      for (int k = 0; k < length && frame + k < 24000; ++k) {
        in[k][0] = noise.bipolar();
        in[k][1] = noise.bipolar();
      }
      if (heldAt >= 0 && frame >= heldAt + 48000 && frame < heldAt + 48000 + length) in[0][0] = 0.5;
      StereoSample y[2][40];
      processFrames(*whole, in, y[0], length);
      processFrames(*runs, in, y[1], length);
      ASSERT_EQ(std::memcmp(y[0], y[1], sizeof(StereoSample) * static_cast<size_t>(length)), 0)
          << "preset " << preset << " frame " << frame;
      if (heldAt < 0 && bodyAtRest(*runs) && glidesHold(*runs)) {
        heldAt = frame;
        int stoppedShort = 0;
        for (int k = 0; k < 8; ++k)
          for (int c = 0; c < 2; ++c) stoppedShort += runs->currentDelay[k][c] != runs->targetDelay[k][c];
        EXPECT_GT(stoppedShort, 0) << preset;
      }
      frame += length;
    }
    EXPECT_GE(heldAt, 0) << preset;
    settleRest(*runs);
    whole->fullComputation = false;
    EXPECT_EQ(std::memcmp(whole.get(), runs.get(), sizeof(MaterialEngine)), 0) << preset;
  }
}

// What the process call relies on: a silent input given as null is the +0 it
// stands for; a run the engine rests whole leaves out as it was, and the whole
// computation gives +0 on every frame of it; a run that wakes, also in a later
// control period than its first, writes every frame, the resting ones too.
TEST(ProcessSample, RunsTellWhetherTheyRestedWholeAndWriteEveryFrameOfTheOthers) {
  for (int preset : {0, 6}) {
    EnginePtr whole = makePresetEngine(preset, 48000.0);
    EnginePtr runs = makePresetEngine(preset, 48000.0);
    whole->fullComputation = true;
    Noise noise(static_cast<uint64_t>(preset) + 21);
    const uint64_t untouched = 0x7FF8DEADBEEF0001u;
    int64_t frame = 0;
    int restedWhole = 0;
    int wokeLater = 0;
    int wakes = 0;
    for (int round = 0; frame < 120 * 48000 && wakes < 12; ++round) {
      const int length = 1 + (round * 29) % 70;
      const bool atRest = bodyAtRest(*runs) && lowsAtRest(*runs);
      double in[70][2] = {};
      if (frame < 4800) {
        for (int k = 0; k < length; ++k) {
          in[k][0] = noise.bipolar();
          in[k][1] = noise.bipolar();
        }
      }
      // At rest, every third run ends on a sample that wakes the path.
      const bool wake = atRest && round % 3 == 0;
      if (wake) in[length - 1][wakes % 2] = wakes % 4 < 2 ? -0.0 : 1e-30;
      const int untilUpdate = 32 - static_cast<int>(static_cast<uint32_t>(runs->sampleCounter) & 31u);
      StereoSample out[70];
      for (StereoSample& y : out) y = {std::bit_cast<double>(untouched), std::bit_cast<double>(untouched)};
      const bool silent = frame >= 4800 && !wake;
      const bool rested = processRun(*runs, silent && round % 2 == 0 ? nullptr : in, out, length, nullptr);
      for (int k = 0; k < length; ++k) {
        const StereoSample y = processSample(*whole, in[k][0], in[k][1]);
        if (rested) {
          ASSERT_EQ(std::bit_cast<uint64_t>(y.left) | std::bit_cast<uint64_t>(y.right), 0u) << frame + k;
          ASSERT_EQ(std::bit_cast<uint64_t>(out[k].left), untouched) << frame + k;
          ASSERT_EQ(std::bit_cast<uint64_t>(out[k].right), untouched) << frame + k;
        } else {
          ASSERT_EQ(std::memcmp(&y, &out[k], sizeof y), 0) << "preset " << preset << " frame " << frame + k;
        }
      }
      EXPECT_FALSE(rested && (frame < 4800 || wake)) << frame;
      restedWhole += rested;
      wokeLater += wake && untilUpdate < length;
      wakes += wake;
      frame += length;
    }
    EXPECT_EQ(wakes, 12) << preset;
    EXPECT_GT(wokeLater, 0) << preset;
    EXPECT_GT(restedWhole, 0) << preset;
    settleRest(*runs);
    whole->fullComputation = false;
    EXPECT_EQ(std::memcmp(whole.get(), runs.get(), sizeof(MaterialEngine)), 0) << preset;
  }
}

bool isSubnormal(double v) { return v != 0.0 && std::fabs(v) < std::numeric_limits<double>::min(); }
bool isSubnormal(float v) { return v != 0.0f && std::fabs(v) < std::numeric_limits<float>::min(); }

TEST(ProcessSample, SilenceAfterSoundWithKeepLowsOnReachesExactZero) {
  for (double rate : {48000.0, 8000.0}) {
    EnginePtr e = makePresetEngine(0, rate);  // Keep Lows 0.45: about 108 Hz
    ASSERT_EQ(e->lowEnable, 1.0);
    Noise noise(21);
    const int sound = static_cast<int>(rate / 2);
    for (int i = 0; i < sound; ++i) processSample(*e, noise.bipolar(), noise.bipolar());
    const int frames = static_cast<int>(rate * 60);
    int floatZeroFrom = -1;
    int doubleZeroFrom = -1;
    for (int i = 0; i < frames; ++i) {
      const StereoSample s = processSample(*e, 0.0, 0.0);
      const bool floatZero = static_cast<float>(s.left) == 0.0f && static_cast<float>(s.right) == 0.0f;
      const bool doubleZero = s.left == 0.0 && s.right == 0.0;
      if (!floatZero) floatZeroFrom = -1;
      else if (floatZeroFrom < 0) floatZeroFrom = i;
      if (!doubleZero) doubleZeroFrom = -1;
      else if (doubleZeroFrom < 0) doubleZeroFrom = i;
    }
    ASSERT_GE(doubleZeroFrom, 0) << rate;
    EXPECT_LT(doubleZeroFrom, frames - static_cast<int>(rate * 5)) << rate;
    EXPECT_GE(floatZeroFrom, 0);
    EXPECT_LE(floatZeroFrom, doubleZeroFrom);
    EXPECT_EQ(e->lowState[0], 0.0);
    EXPECT_EQ(e->lowState[1], 0.0);
    EXPECT_EQ(e->envelope, 0.0);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(e->dcState[c], 0.0);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(e->loopState[k][c], 0.0);
    }
  }
}

TEST(ProcessSample, NoStateIsLeftSubnormalAfterABypassToggle) {
  EnginePtr e = makePresetEngine(0, 48000.0);
  Noise noise(17);
  for (int i = 0; i < 24000; ++i) processSample(*e, noise.bipolar(), noise.bipolar());
  setEngineParam(*e, kParamBypass, 1.0);
  for (int i = 0; i < 24000; ++i) processSample(*e, noise.bipolar(), noise.bipolar());
  setEngineParam(*e, kParamBypass, 0.0);
  for (int i = 0; i < 24000; ++i) processSample(*e, noise.bipolar(), noise.bipolar());
  for (int i = 0; i < 48000 * 10; ++i) processSample(*e, 0.0, 0.0);

  EXPECT_EQ(e->smoothed[kParamBypass], 0.0);
  for (int n = 0; n < 20; ++n) {
    EXPECT_FALSE(isSubnormal(e->smoothed[n])) << n;
    EXPECT_FALSE(isSubnormal(e->target[n])) << n;
  }
  int subnormal = 0;
  testing::forEachStateDouble(*e, [&](double& v) { subnormal += isSubnormal(v); });
  for (const auto& channel : e->lines)
    for (const auto& line : channel)
      for (int i = 0; i < kLineLength; ++i) subnormal += isSubnormal(line[i]);
  EXPECT_EQ(subnormal, 0);
}

// A knob glided down to 0 ends on a subnormal, and the frames skip the
// products of such a coefficient wherever rounding is sure to lose them. They
// must still come out as the definition's arithmetic gives them.
TEST(ProcessSample, KnobsOnSubnormalsActExactlyAsAtZero) {
  struct Case {
    const double* base;
    ParamId knob;
  };
  const Case cases[] = {{kPlainSetting, kParamStereoWidth},
                        {kMaterialPresets[5].values, kParamStereoWidth},
                        {kMaterialPresets[5].values, kParamTexture},  // damage 1: the fold amount is subnormal
                        {kMaterialPresets[5].values, kParamForce}};
  for (const Case& c : cases) {
    double values[20];
    std::memcpy(values, c.base, sizeof values);
    values[c.knob] = 1e-310;
    EnginePtr tiny = makeEngine(values, 48000.0);
    values[c.knob] = 0.0;
    EnginePtr zero = makeEngine(values, 48000.0);
    Noise noise(5);
    for (int i = 0; i < 9600; ++i) {
      const double l = noise.bipolar();
      const double r = i % 1000 < 10 ? 0.0 : noise.bipolar();
      const StereoSample a = processSample(*tiny, l, r);
      const StereoSample b = processSample(*zero, l, r);
      ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "knob " << c.knob << " frame " << i;
    }
    EXPECT_EQ(tiny->smoothed[c.knob], 1e-310) << c.knob;
  }
}

// A subnormal side gain vanishes against any ordinary mid, but a mid of
// exactly 0 keeps the side: z is 0.26 and -0.26 here.
TEST(ProcessSample, SubnormalWidthKeepsTheSideOfAZeroMid) {
  EnginePtr tiny = withChanges(kPlainSetting, {{kParamStereoWidth, 1e-310}});
  EnginePtr zero = makeEngine(kPlainSetting, 48000.0);
  const StereoSample opposite = processSample(*tiny, 0.5, -0.5);
  ASSERT_GT(tiny->sideGain, 0.0);
  ASSERT_LT(tiny->sideGain, std::numeric_limits<double>::min());
  EXPECT_EQ(opposite.left, 0.26 * tiny->sideGain);
  EXPECT_EQ(opposite.right, -opposite.left);
  EXPECT_EQ(processSample(*zero, 0.5, -0.5).left, 0.0);
}

// With a subnormal damage the crossfade toward the partner line vanishes
// against any reflection but an exactly zero one. Lines 0 to 3 and their loop
// filters hold -0.5 and lines 4 to 7 are silent, so lines 0 to 3 reflect
// exactly 0 while their partners are -0.5: line 0 then feeds back damage
// times -0.5, a negative subnormal that the float slot keeps as -0.
TEST(ProcessSample, SubnormalDamageCountsAgainstAnExactlyZeroReflection) {
  for (double damage : {0.0, 1e-310}) {
    EnginePtr e = makeEngine(kPlainSetting, 48000.0);
    processSample(*e, 0.0, 0.0);  // frame 0's control update; the next frames keep every coefficient
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 4; ++k) {
        std::fill(std::begin(e->lines[c][k]), std::end(e->lines[c][k]), -0.5f);
        e->loopState[k][c] = -0.5;
      }
    }
    e->damage = damage;
    const int32_t slot = e->writeIndex;
    processSample(*e, 0.0, 0.0);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(e->lines[c][0][slot], 0.0f);
      EXPECT_EQ(std::signbit(e->lines[c][0][slot]), damage != 0.0) << damage;
    }
  }
}

}  // namespace
}  // namespace plomir
