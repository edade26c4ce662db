// The block runner against a literal frame-by-frame rendition of its rules,
// written here: on every frame every lane in order (the first pick lane
// first) hands its due points and then its ramp value to setEngineParam, and
// one processSample call renders the frame. The runner takes lanes in runs of
// frames, computes Mix and Output levels ahead and leaves most other targets
// to the next control update; every output bit, the silence bits, the meters,
// the whole engine record and the stored state must come out the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/control_update.h"
#include "engine/material_engine.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "processor/block_runner.h"
#include "processor/plugin_core.h"
#include "tests/processor/lane_source.h"

namespace plomir::test {
namespace {

// One lane of the reference: its usable points, clamped, in lane order.
struct Track {
  uint32_t id;
  std::vector<LanePoint> points;
  size_t next = 0;
  int32_t prevOffset = -1;
  double prevValue = 0.0;
};

std::vector<Track> tracksOf(const std::vector<Lane>& lanes, const MaterialEngine& e) {
  std::vector<Track> tracks;
  for (const Lane& l : lanes) {
    if (l.refused || l.id >= kEditableParamCount || l.points.empty() || tracks.size() == kMaxRunnerLanes) continue;
    Track t{l.id, {}, 0, -1, e.target[l.id]};
    const size_t end = l.endsAt >= 0 ? static_cast<size_t>(l.endsAt) : l.points.size();
    for (size_t k = 0; k < end && k < l.points.size(); ++k) {
      const double v = l.points[k].value;
      if (v < 1e300 && v > -1e300) t.points.push_back({l.points[k].frame, clamp01(v)});
    }
    tracks.push_back(t);
  }
  for (size_t k = 1; k < tracks.size(); ++k) {
    if (tracks[k].id != kParamMaterialPreset) continue;
    const Track pick = tracks[k];
    tracks.erase(tracks.begin() + static_cast<long>(k));
    tracks.insert(tracks.begin(), pick);
    break;
  }
  return tracks;
}

template <typename Sample>
struct Buffers {
  std::vector<Sample> in[2];
  std::vector<Sample> out[2];
};

// The reference block: returns the silence bits as runBlock reports them.
template <typename Sample>
uint64_t referenceBlock(PluginCore& core, const std::vector<Lane>& lanes, PointShape shape, Buffers<Sample>& b,
                        int32_t frames, int32_t inChannels, int32_t outChannels) {
  MaterialEngine& e = *core.engine;
  std::vector<Track> tracks = tracksOf(lanes, e);
  uint64_t silence = (outChannels >= 1 ? 1u : 0u) | (outChannels >= 2 ? 2u : 0u);
  for (int32_t i = 0; i < frames; ++i) {
    for (Track& t : tracks) {
      while (t.next < t.points.size() && i >= t.points[t.next].frame) {
        setEngineParam(e, t.id, t.points[t.next].value);
        t.prevValue = t.points[t.next].value;
        t.prevOffset = t.points[t.next].frame;
        ++t.next;
      }
      const bool isSwitch = t.id >= kParamHoldShape && t.id <= kParamMaterialPreset;
      if (shape == PointShape::kRampFromPrevious && !isSwitch && t.next < t.points.size() &&
          t.prevOffset < t.points[t.next].frame) {
        const double span = static_cast<double>(t.points[t.next].frame) - static_cast<double>(t.prevOffset);
        const double u = clamp01((static_cast<double>(i) - static_cast<double>(t.prevOffset)) / span);
        setEngineParam(e, t.id, t.prevValue + (t.points[t.next].value - t.prevValue) * u);
      }
    }
    const size_t at = static_cast<size_t>(i);
    const double l = static_cast<double>(b.in[0][at]);
    const double r = inChannels == 2 ? static_cast<double>(b.in[1][at]) : l;
    const StereoSample y = processSample(e, l, r);
    if (outChannels == 1) {
      const double v = (y.left + y.right) / 2.0;
      b.out[0][at] = static_cast<Sample>(v);
      if (v != 0.0) silence &= ~uint64_t(1);
    } else {
      b.out[0][at] = static_cast<Sample>(y.left);
      b.out[1][at] = static_cast<Sample>(y.right);
      if (y.left != 0.0) silence &= ~uint64_t(1);
      if (y.right != 0.0) silence &= ~uint64_t(2);
    }
  }
  publishState(core);
  return silence;
}

struct Rng {
  uint32_t state;
  int32_t next(uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % n);
  }
};

// Every parameter automated as hosts do and as they should not: ramps of a
// few points at random frames, before and beyond the block too and out of
// order, values outside the range and not usable, switches and picks at
// random frames, a second lane for one id, a second pick lane, lanes that are
// refused or end early, all in a random order.
std::vector<Lane> randomLanes(Rng& rng, int32_t frames) {
  std::vector<Lane> lanes;
  auto frameIn = [&rng, frames]() {
    const int32_t r = rng.next(32);
    if (r == 0) return -1 - rng.next(5);
    if (r == 1) return frames + rng.next(60);
    return rng.next(static_cast<uint32_t>(frames));
  };
  auto value = [&rng](uint32_t id) {
    if (id == kParamMaterialPreset) return rng.next(8) / 7.0;
    if (id >= kParamHoldShape && id <= kParamBypass) return static_cast<double>(rng.next(2));
    const int32_t r = rng.next(64);
    if (r == 0) return std::numeric_limits<double>::quiet_NaN();
    if (r == 1) return 1e300;
    // -0 in a row ramps to +0, not to itself.
    if (r < 6) return -0.0;
    return rng.next(1401) / 1000.0 - 0.2;
  };
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    if (rng.next(8) == 0) continue;
    Lane l{id, {}};
    const int32_t count = 1 + rng.next(id >= kParamHoldShape && id <= kParamMaterialPreset ? 2 : 5);
    for (int32_t k = 0; k < count; ++k) l.points.push_back({frameIn(), value(id)});
    if (rng.next(6) != 0) {
      std::sort(l.points.begin(), l.points.end(), [](const LanePoint& a, const LanePoint& b) { return a.frame < b.frame; });
    }
    lanes.push_back(l);
  }
  if (rng.next(3) == 0) {
    const uint32_t id = rng.next(2) == 0 ? kParamMix + static_cast<uint32_t>(rng.next(2)) : static_cast<uint32_t>(rng.next(20));
    lanes.push_back({id, {{frameIn(), value(id)}, {frameIn(), value(id)}}});
  }
  if (rng.next(5) == 0) lanes.push_back({kParamMaterialPreset, {{frameIn(), value(kParamMaterialPreset)}}});
  if (rng.next(6) == 0) lanes.push_back({20u + static_cast<uint32_t>(rng.next(3)), {{frameIn(), 0.5}}});
  if (rng.next(6) == 0) lanes.push_back({static_cast<uint32_t>(rng.next(20)), {{frameIn(), 0.3}}, true});
  if (rng.next(6) == 0) lanes.push_back({static_cast<uint32_t>(rng.next(20)), {}});
  if (!lanes.empty() && rng.next(5) == 0) lanes[static_cast<size_t>(rng.next(static_cast<uint32_t>(lanes.size())))].endsAt = 1;
  for (size_t k = lanes.size(); k > 1; --k) std::swap(lanes[k - 1], lanes[static_cast<size_t>(rng.next(static_cast<uint32_t>(k)))]);
  return lanes;
}

struct EngineCopy {
  MaterialEngine* engine = createMaterialEngine();
  ~EngineCopy() { destroyMaterialEngine(engine); }
};

// A block's input channels: noise, or +0, which the runner may get as no
// channel at all (as behind a silence flag), and a sample of 0.25 at wakeAt
// (when >= 0) in the last channel that is silent and present.
struct InputShape {
  bool silent[2];
  bool absent[2];
  int32_t wakeAt;
};

// The runner and the reference on engines started alike.
template <typename Sample>
struct RunnerPair {
  Core runner;
  Core reference;
  EngineCopy settled;
  Buffers<Sample> bRunner;
  Buffers<Sample> bReference;
  uint32_t noise = 1;

  // One block of noise, or of silence, with the given lanes through both:
  // every output bit, the silence bits, the meters, the engine record and the
  // stored state must agree.
  void block(const std::vector<Lane>& lanes, PointShape shape, int32_t frames, int32_t inChannels,
             int32_t outChannels, const InputShape& input, int tag) {
    ASSERT_NE(settled.engine, nullptr);
    for (int ch = 0; ch < 2; ++ch) {
      bRunner.in[ch].assign(static_cast<size_t>(frames), Sample(0));
      bRunner.out[ch].assign(static_cast<size_t>(frames), Sample(-1));
      bReference.out[ch].assign(static_cast<size_t>(frames), Sample(-1));
    }
    int wakes = -1;
    for (int ch = 0; ch < inChannels; ++ch) {
      for (Sample& v : bRunner.in[ch]) {
        noise = noise * 1664525u + 1013904223u;
        v = input.silent[ch] ? Sample(0) : static_cast<Sample>((static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.5);
      }
      if (input.silent[ch] && !input.absent[ch]) wakes = ch;
    }
    if (input.wakeAt >= 0 && wakes >= 0) bRunner.in[wakes][static_cast<size_t>(input.wakeAt)] = Sample(0.25);
    bReference.in[0] = bRunner.in[0];
    bReference.in[1] = bRunner.in[1];

    Lanes source(lanes);
    BlockAudio audio{frames, sizeof(Sample) == 8,
                     {input.absent[0] ? nullptr : bRunner.in[0].data(),
                      inChannels == 2 && !input.absent[1] ? bRunner.in[1].data() : nullptr},
                     inChannels, {bRunner.out[0].data(), bRunner.out[1].data()}, outChannels};
    const BlockResult r = runBlock(runner.core, audio, &source, shape);
    const uint64_t silence = referenceBlock(reference.core, lanes, shape, bReference, frames, inChannels, outChannels);

    ASSERT_TRUE(r.rendered);
    for (int ch = 0; ch < outChannels; ++ch) {
      ASSERT_EQ(std::memcmp(bRunner.out[ch].data(), bReference.out[ch].data(), sizeof(Sample) * static_cast<size_t>(frames)), 0)
          << "block " << tag << " channel " << ch << " frames " << frames;
    }
    const MaterialEngine& e = *reference.core.engine;
    EXPECT_EQ(source.unreportedReads, 0) << tag;
    EXPECT_EQ(r.silence, silence) << tag;
    EXPECT_EQ(std::memcmp(&r.damage, &e.damage, sizeof(double)), 0) << tag;
    const double strain = (e.shape.bendPosition + 1.0) / 2.0;
    EXPECT_EQ(std::memcmp(&r.strain, &strain, sizeof(double)), 0) << tag;
    // Frames at rest leave the loop gains and the delay glides to later;
    // settled, a copy of the runner's engine is the reference's.
    std::memcpy(settled.engine, runner.core.engine, sizeof(MaterialEngine));
    settleRest(*settled.engine);
    ASSERT_EQ(std::memcmp(settled.engine, reference.core.engine, sizeof(MaterialEngine)), 0) << "block " << tag;
    uint8_t saved[2][kStateChunkSize];
    saveStateBytes(runner.core, saved[0]);
    saveStateBytes(reference.core, saved[1]);
    ASSERT_EQ(std::memcmp(saved[0], saved[1], kStateChunkSize), 0) << tag;
  }
};

template <typename Sample>
void compareRuns(PointShape shape, uint32_t seed) {
  RunnerPair<Sample> pair;
  pair.noise = seed;
  Rng rng{seed};
  Rng inputs{seed + 100};
  const int32_t fixedSizes[] = {1, 2, 3, 31, 32, 33, 4096, 63, 1, 1, 64, 65};
  for (int block = 0; block < 160; ++block) {
    const int32_t frames = block < 12 ? fixedSizes[block] : (rng.next(4) == 0 ? 1 + rng.next(70) : 1 + rng.next(4096));
    const int32_t inChannels = 1 + rng.next(2);
    const int32_t outChannels = rng.next(6) == 0 ? 1 : 2;
    // Silent stretches reach the engine's resting path with the lanes still
    // playing.
    const bool silent = (block >= 60 && block < 90) || rng.next(8) == 0;
    // A channel silent beside one that sounds, a silent channel given as
    // none, sound returning in the middle of a silent block.
    InputShape input{{silent, silent}, {false, false}, -1};
    if (!silent && inputs.next(4) == 0) input.silent[inputs.next(2)] = true;
    for (int ch = 0; ch < 2; ++ch) input.absent[ch] = input.silent[ch] && inputs.next(3) == 0;
    if (inputs.next(4) == 0) input.wakeAt = inputs.next(static_cast<uint32_t>(frames));
    pair.block(randomLanes(rng, frames), shape, frames, inChannels, outChannels, input, block);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RunnerDifferentialTest, RampsMatchFrameByFrame64) { compareRuns<double>(PointShape::kRampFromPrevious, 11); }
TEST(RunnerDifferentialTest, RampsMatchFrameByFrame32) { compareRuns<float>(PointShape::kRampFromPrevious, 12); }
TEST(RunnerDifferentialTest, StepsMatchFrameByFrame64) { compareRuns<double>(PointShape::kStep, 13); }
TEST(RunnerDifferentialTest, StepsMatchFrameByFrame32) { compareRuns<float>(PointShape::kStep, 14); }

// Lanes whose values the shortcuts of the runner must get right, each block
// ending inside the ramps it sets up, so that the targets it leaves show: a
// flat lane (points of one value, as hosts send on every cycle), a flat lane
// of -0, which ramps to +0, ramps of Mix and Output both shadowed by a later
// lane of their id, a pick between a lazy lane's points.
TEST(RunnerDifferentialTest, ShortcutsLeaveTheTargetsFrameByFrameDoes) {
  struct Case {
    std::vector<Lane> lanes;
    int32_t frames;
  };
  const Case cases[] = {
      {{{kParamMix, {{3, 0.4}, {90, 0.4}}}, {kParamBend, {{0, 0.7}, {90, 0.7}}}}, 70},
      {{{kParamMix, {{3, -0.0}, {90, -0.0}}}, {kParamOutput, {{-2, -0.0}, {95, -0.0}}}, {kParamForce, {{5, -0.0}, {80, -0.0}}}},
       70},
      {{{kParamMix, {{0, 0.1}, {200, 0.9}}},
        {kParamOutput, {{10, 0.2}, {200, 0.8}}},
        {kParamMix, {{20, 0.6}, {30, 0.3}}},
        {kParamOutput, {{40, 0.35}}}},
       100},
      {{{kParamResonance, {{10, 0.2}, {50, 0.9}, {150, 0.1}}}, {kParamMaterialPreset, {{40, 3.0 / 7.0}}}}, 120},
  };
  for (const PointShape shape : {PointShape::kRampFromPrevious, PointShape::kStep}) {
    RunnerPair<double> pair;
    int tag = 0;
    for (const Case& c : cases) {
      pair.block(c.lanes, shape, c.frames, 2, 2, InputShape{{false, false}, {false, false}, -1}, tag++);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace plomir::test
