// A change reaches the processor on one of four paths: a block it renders, a
// block without samples (with or without an engine) and a block with samples
// but no output bus. Each path follows the same rules: a Material Preset pick
// repairs the shape, an unusable point value is skipped, a finite value out of
// range is clamped, and no block drops its changes.

#include <cmath>
#include <limits>

#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

enum class Path { kRendered, kFlushWithEngine, kNoOutputBus, kFlushWithoutEngine };

const char* nameOf(Path p) {
  switch (p) {
    case Path::kRendered:
      return "rendered";
    case Path::kFlushWithEngine:
      return "flush with engine";
    case Path::kNoOutputBus:
      return "no output bus";
    default:
      return "flush without engine";
  }
}

constexpr Path kPaths[] = {Path::kRendered, Path::kFlushWithEngine, Path::kNoOutputBus, Path::kFlushWithoutEngine};

// Material 3's values with a cracked, bent shape.
StateValues shapedState() {
  StateValues s{};
  for (uint32_t id = 0; id < kEditableParamCount; ++id) s.values[id] = kMaterialPresets[3].values[id];
  for (int k = 0; k < 8; ++k) s.values[20 + k] = 0.1 * (k + 1);
  s.values[28] = 0.4;
  s.values[29] = -0.5;
  return s;
}

class ChangePathsTest : public ProcessorHost {
 protected:
  // The processor set up for the path, its state loaded.
  void prepare(Path path, const StateValues& state) {
    if (path == Path::kFlushWithoutEngine) {
      ASSERT_EQ(component->initialize(&context), kResultOk);
    } else {
      start();
    }
    loadState(state);
  }

  tresult send(Path path, ParamChanges& changes, ParamChanges* meters = nullptr) {
    AudioBlock<float> block(16);
    block.data.inputParameterChanges = &changes;
    block.data.outputParameterChanges = meters;
    if (path == Path::kFlushWithEngine || path == Path::kFlushWithoutEngine) block.data.numSamples = 0;
    if (path == Path::kNoOutputBus) block.data.numOutputs = 0;
    return audio->process(block.data);
  }
};

// Values a host may send for Material Preset, from material 3: the material
// each leaves selected.
TEST_F(ChangePathsTest, PointValuesAreSkippedOrClampedAlikeOnEveryPath) {
  struct Case {
    double value;
    int material;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 3},
      {inf, 3},
      {-inf, 3},
      {1e300, 3},
      {-1e300, 3},
      {9.9e299, 7},
      {1.5, 7},
      {-0.5, 0},
      {5.0 / 7.0, 5},
  };
  for (Path path : kPaths) {
    for (const Case& c : cases) {
      component->terminate();
      prepare(path, shapedState());
      ParamChanges changes;
      changes.add(kParamMaterialPreset, {{0, c.value}});
      changes.add(kParamTexture, {{0, c.value}});
      ASSERT_EQ(send(path, changes), kResultOk) << nameOf(path) << " " << c.value;
      const StateValues s = savedState();
      EXPECT_EQ(s.values[kParamMaterialPreset], kMaterialPresets[c.material].values[kParamMaterialPreset])
          << nameOf(path) << " " << c.value;
      EXPECT_EQ(s.values[kParamForce], kMaterialPresets[c.material].values[kParamForce])
          << nameOf(path) << " " << c.value;
      const double texture = c.material == 3 ? kMaterialPresets[3].values[kParamTexture]
                             : c.value > 1.0 ? 1.0
                             : c.value < 0.0 ? 0.0
                                             : c.value;
      EXPECT_EQ(s.values[kParamTexture], texture) << nameOf(path) << " " << c.value;
    }
  }
}

// Queues behind many null ones are read on every path as the first ones are.
TEST_F(ChangePathsTest, QueuesPastTheFirstFortyReachEveryPath) {
  for (Path path : kPaths) {
    component->terminate();
    prepare(path, shapedState());
    ParamChanges changes;
    for (int k = 0; k < 45; ++k) changes.addNull();
    changes.add(kParamBend, {{0, 0.2}, {3, 0.4}});
    changes.add(kParamMaterialPreset, {{0, 5.0 / 7.0}});
    ASSERT_EQ(send(path, changes), kResultOk) << nameOf(path);
    const StateValues s = savedState();
    EXPECT_EQ(s.values[kParamBend], 0.4) << nameOf(path);
    EXPECT_EQ(s.values[kParamMaterialPreset], 5.0 / 7.0) << nameOf(path);
    EXPECT_EQ(s.values[kParamForce], kMaterialPresets[5].values[kParamForce]) << nameOf(path);
  }
}

// In a rendered block an unusable point is passed over: the lane goes on to
// its next point, or holds where it was.
TEST_F(ChangePathsTest, RenderedBlockPassesOverUnusablePoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<Point> points;
    std::vector<Point> clean;  // the same lane without the unusable points
  };
  const Case cases[] = {
      {{{0, nan}, {6, 0.9}}, {{6, 0.9}}},
      {{{0, 0.3}, {2, inf}, {4, -inf}, {6, 0.9}}, {{0, 0.3}, {6, 0.9}}},
      {{{0, 0.3}, {3, 1e300}}, {{0, 0.3}}},
      {{{2, nan}, {2, 0.2}, {5, -1e300}}, {{2, 0.2}}},
  };
  start();
  for (const Case& c : cases) {
    for (uint32_t id : {uint32_t(kParamBend), uint32_t(kParamMix)}) {
      std::vector<double> seen[2];
      for (int variant = 0; variant < 2; ++variant) {
        for (int32 frames = 1; frames <= 8; ++frames) {
          loadState(defaultState());
          ParamChanges changes;
          changes.add(id, variant == 0 ? c.points : c.clean);
          ASSERT_EQ(runBlock(frames, &changes), kResultOk);
          seen[variant].push_back(savedState().values[id]);
        }
      }
      EXPECT_EQ(seen[0], seen[1]) << id << " from " << c.points.size() << " points";
    }
  }
}

// A block with samples but no output bus applies the last point of each
// queue, as a block without samples does, and reports no meters.
TEST_F(ChangePathsTest, BlockWithoutOutputBusAppliesItsChanges) {
  struct Case {
    const char* what;
    int32 numOutputs;
    bool nullOutputs;
  };
  const Case cases[] = {{"no outputs", 0, false}, {"null outputs", 1, true}, {"neither", 0, true}};
  start();
  for (const Case& c : cases) {
    loadState(defaultState());
    ParamChanges changes;
    changes.add(kParamBend, {{0, 0.2}, {5, 0.3}});
    changes.add(kParamMaterialPreset, {{0, 0.0}, {3, 2.0 / 7.0}});
    changes.add(kParamMix, {{1, 0.9}});
    ParamChanges meters;
    AudioBlock<float> block(16);
    block.data.numOutputs = c.numOutputs;
    if (c.nullOutputs) block.data.outputs = nullptr;
    block.data.inputParameterChanges = &changes;
    block.data.outputParameterChanges = &meters;
    ASSERT_EQ(audio->process(block.data), kResultOk) << c.what;
    const StateValues s = savedState();
    EXPECT_EQ(s.values[kParamBend], 0.3) << c.what;
    EXPECT_EQ(s.values[kParamMix], 0.9) << c.what;
    EXPECT_EQ(s.values[kParamMaterialPreset], 2.0 / 7.0) << c.what;
    EXPECT_EQ(s.values[kParamForce], kMaterialPresets[2].values[kParamForce]) << c.what;
    EXPECT_EQ(meters.getParameterCount(), 0) << c.what;
    EXPECT_EQ(block.out[0][0], -7.0f) << c.what;
  }
}

// A pick made before the engine exists repairs the material as the same pick
// made with an engine does: the same saved state and, with Hold Shape kept
// on, the same output to the bit.
TEST_F(ChangePathsTest, PickRepairsTheShapeWithOrWithoutAnEngine) {
  // initialize, set up, a block without samples, terminate; then a pick
  // before any set-up.
  ASSERT_EQ(component->initialize(&context), kResultOk);
  loadState(shapedState());
  ProcessSetup setup = makeSetup();
  ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
  ParamChanges none;
  ASSERT_EQ(send(Path::kFlushWithEngine, none), kResultOk);
  ASSERT_EQ(component->terminate(), kResultOk);
  ASSERT_EQ(component->initialize(&context), kResultOk);
  ParamChanges pick;
  pick.add(kParamMaterialPreset, {{0, 5.0 / 7.0}});
  ASSERT_EQ(send(Path::kFlushWithoutEngine, pick), kResultOk);
  const StateValues s = savedState();
  for (int k = 20; k < kStateValueCount; ++k) EXPECT_EQ(s.values[k], 0.0) << k;
  EXPECT_EQ(s.values[kParamForce], kMaterialPresets[5].values[kParamForce]);
  ASSERT_EQ(component->terminate(), kResultOk);

  struct Played {
    std::vector<float> out;
    StateValues state;
  };
  auto play = [&](bool engineFirst, Played& p) {
    ASSERT_EQ(component->initialize(&context), kResultOk);
    loadState(shapedState());
    ParamChanges changes;
    changes.add(kParamMaterialPreset, {{0, 5.0 / 7.0}});
    changes.add(kParamHoldShape, {{0, 1.0}});
    if (!engineFirst) {
      ASSERT_EQ(send(Path::kFlushWithoutEngine, changes), kResultOk);
    }
    ProcessSetup setup = makeSetup();
    ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    if (engineFirst) {
      ASSERT_EQ(send(Path::kFlushWithEngine, changes), kResultOk);
    }
    ASSERT_EQ(audio->setProcessing(true), kResultOk);
    for (int b = 0; b < 4; ++b) {
      AudioBlock<float> block(256);
      for (int i = 0; i < 256; ++i) block.in[0][i] = block.in[1][i] = 0.5f * std::sin(0.05f * (b * 256 + i));
      ASSERT_EQ(audio->process(block.data), kResultOk);
      p.out.insert(p.out.end(), block.out[0].begin(), block.out[0].end());
      p.out.insert(p.out.end(), block.out[1].begin(), block.out[1].end());
    }
    p.state = savedState();
    ASSERT_EQ(component->terminate(), kResultOk);
  };
  Played withEngine;
  Played withoutEngine;
  play(true, withEngine);
  play(false, withoutEngine);
  ASSERT_EQ(withEngine.out.size(), 2048u);
  EXPECT_EQ(withEngine.out, withoutEngine.out);
  for (int k = 0; k < kStateValueCount; ++k) EXPECT_EQ(withEngine.state.values[k], withoutEngine.state.values[k]) << k;
}

}  // namespace
}  // namespace plomir::test
