// The block runner on its own, through a change source written for the test:
// what no VST 3 host reaches (points that hold from their frame, a block with
// no engine) and the lanes' order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/material_engine.h"
#include "params/param_table.h"
#include "processor/block_runner.h"
#include "tests/processor/lane_source.h"

namespace plomir::test {
namespace {

std::vector<float> signal(int32_t frames) {
  std::vector<float> x(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) x[static_cast<size_t>(i)] = 0.6f * std::sin(0.07f * static_cast<float>(i));
  return x;
}

// Renders frames [from, to) of in into out, with the given changes.
void render(PluginCore& c, const std::vector<float>& in, std::vector<float> (&out)[2], int32_t from, int32_t to,
            ChangeSource* changes, PointShape shape) {
  BlockAudio a{to - from, false, {in.data() + from, nullptr}, 1, {out[0].data() + from, out[1].data() + from}, 2};
  const BlockResult r = runBlock(c, a, changes, shape);
  EXPECT_TRUE(r.rendered);
}

// Stepped points hold from their frame on: one block with points inside it
// renders exactly as the block cut at those frames with each value set in
// between, whether the parameter is read every sample (Mix) or at control
// updates (Bend), and a pick goes first at its frame.
TEST(BlockRunnerTest, SteppedPointsHoldFromTheirFrame) {
  constexpr int32_t kFrames = 160;
  const std::vector<float> in = signal(kFrames);
  struct Cut {
    int32_t frame;
    uint32_t id;
    double value;
  };
  // In lane order within a frame, the pick first.
  const std::vector<Cut> cuts = {{5, kParamMix, 0.2},    {5, kParamBend, 0.9},  {37, kParamMaterialPreset, 5.0 / 7.0},
                                 {37, kParamBend, 0.1}, {64, kParamMix, 0.95}, {100, kParamBend, 0.4}};

  Core stepped;
  std::vector<float> outStepped[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
  Lanes lanes({{kParamMix, {{5, 0.2}, {64, 0.95}}},
               {kParamBend, {{5, 0.9}, {37, 0.1}, {100, 0.4}}},
               {kParamMaterialPreset, {{37, 5.0 / 7.0}}}});
  render(stepped.core, in, outStepped, 0, kFrames, &lanes, PointShape::kStep);
  EXPECT_EQ(lanes.unreportedReads, 0);

  Core cut;
  std::vector<float> outCut[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
  int32_t from = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (cuts[k].frame != from) {
      render(cut.core, in, outCut, from, cuts[k].frame, nullptr, PointShape::kStep);
      from = cuts[k].frame;
    }
    setEngineParam(*cut.core.engine, cuts[k].id, cuts[k].value);
  }
  render(cut.core, in, outCut, from, kFrames, nullptr, PointShape::kStep);

  EXPECT_EQ(outStepped[0], outCut[0]);
  EXPECT_EQ(outStepped[1], outCut[1]);
  EXPECT_EQ(std::memcmp(stepped.core.engine, cut.core.engine, sizeof(MaterialEngine)), 0);
  EXPECT_EQ(stepped.core.currentValues.values[kParamBend], 0.4);
  EXPECT_EQ(stepped.core.currentValues.values[kParamForce], kMaterialPresets[5].values[kParamForce]);
}

// The same lanes ramp with kRampFromPrevious: the value between two points
// lies on the line between them, which a stepped lane never shows.
TEST(BlockRunnerTest, ShapeDecidesBetweenPoints) {
  const std::vector<float> in = signal(4);
  struct Case {
    PointShape shape;
    double bendAfterFrame1;
  };
  const Case cases[] = {{PointShape::kStep, 0.58}, {PointShape::kRampFromPrevious, 0.58 + (0.98 - 0.58) * 2.0 / 4.0}};
  for (const Case& c : cases) {
    Core core;
    std::vector<float> out[2] = {std::vector<float>(2), std::vector<float>(2)};
    Lanes lanes({{kParamBend, {{3, 0.98}}}});
    render(core.core, in, out, 0, 2, &lanes, c.shape);
    EXPECT_EQ(core.core.currentValues.values[kParamBend], c.bendAfterFrame1);
  }
}

// Without an engine a block renders nothing, leaves the output alone and
// takes its changes as a flush into the values the engine is built from.
TEST(BlockRunnerTest, BlockWithoutEngineIsAFlush) {
  PluginCore core;
  initPluginCore(core);
  core.currentValues.values[20] = 0.5;
  std::vector<float> in = signal(8);
  std::vector<float> out(8, -7.0f);
  Lanes lanes({{kParamBend, {{0, 0.2}, {6, 0.3}}}, {kParamMaterialPreset, {{2, 1.0}}}});
  BlockAudio a{8, false, {in.data(), nullptr}, 1, {out.data(), nullptr}, 1};
  const BlockResult r = runBlock(core, a, &lanes, PointShape::kStep);
  EXPECT_FALSE(r.rendered);
  EXPECT_EQ(r.silence, 0u);
  EXPECT_EQ(out, std::vector<float>(8, -7.0f));
  EXPECT_EQ(core.currentValues.values[kParamBend], 0.3);  // after the pick
  EXPECT_EQ(core.currentValues.values[kParamForce], kMaterialPresets[7].values[kParamForce]);
  EXPECT_EQ(core.currentValues.values[20], 0.0);
  EXPECT_EQ(core.engine, nullptr);
  flushChanges(core, nullptr);
  EXPECT_EQ(core.currentValues.values[kParamBend], 0.3);
}

}  // namespace
}  // namespace plomir::test
