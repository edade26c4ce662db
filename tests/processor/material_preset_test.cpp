// Material Preset as a host automates it, through the built bundle's process
// call: the material already selected is no new pick (no recall, no repair),
// another material recalls as before, whichever way the value arrives.

#include <string>
#include <utility>
#include <vector>

#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int32 kFrames = 64;
constexpr int kBlocks = 6;
constexpr double kRubber = 2.0 / 7.0;
constexpr double kCircuit = 5.0 / 7.0;
constexpr double kSteel = 6.0 / 7.0;

// The material's row with some values of the session's own, and a shape the
// material has taken on.
StateValues shapedState(int material, double bend, double mix) {
  StateValues s{};
  for (uint32_t id = 0; id < kEditableParamCount; ++id) s.values[id] = kMaterialPresets[material].values[id];
  s.values[kParamBend] = bend;
  s.values[kParamForce] = 0.11;
  s.values[kParamMix] = mix;
  for (int k = 0; k < 8; ++k) s.values[20 + k] = 0.1 * (k + 1);
  s.values[28] = 0.3;
  s.values[29] = 0.5;
  return s;
}

struct Block {
  std::vector<Point> material;
  std::vector<Point> bend;
  bool loadBefore = false;  // the host loads `loaded` before this block

  Block() = default;
  Block(std::vector<Point> materialPoints, std::vector<Point> bendPoints = {}, bool load = false)
      : material(std::move(materialPoints)), bend(std::move(bendPoints)), loadBefore(load) {}
};

struct Played {
  std::vector<float> out;          // both channels of every block, in order
  std::vector<StateValues> after;  // the saved state after each block
};

class MaterialPresetTest : public ProcessorHost {
 protected:
  // A fresh processor from the factory, a state loaded, then the blocks: a
  // plucked input through blocks of 64 frames carrying the given points.
  Played play(const std::vector<Block>& blocks, const StateValues& start, const StateValues& loaded) {
    Played run;
    void* out = nullptr;
    EXPECT_EQ(factory->createInstance(kProcessorClassId, IComponent_iid, &out), kResultOk);
    auto* c = static_cast<IComponent*>(out);
    EXPECT_EQ(c->queryInterface(IAudioProcessor_iid, &out), kResultOk);
    auto* a = static_cast<IAudioProcessor*>(out);
    EXPECT_EQ(c->initialize(nullptr), kResultOk);
    ProcessSetup setup = makeSetup(48000.0, kFrames);
    EXPECT_EQ(a->setupProcessing(setup), kResultOk);
    EXPECT_EQ(c->setActive(true), kResultOk);
    EXPECT_EQ(a->setProcessing(true), kResultOk);
    MemoryStream stream;
    writeChunk(stream, start);
    EXPECT_EQ(c->setState(&stream), kResultOk);
    for (size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].loadBefore) {
        writeChunk(stream, loaded);
        EXPECT_EQ(c->setState(&stream), kResultOk);
      }
      ParamChanges changes;
      if (!blocks[b].bend.empty()) changes.add(kParamBend, blocks[b].bend);
      if (!blocks[b].material.empty()) changes.add(kParamMaterialPreset, blocks[b].material);
      AudioBlock<float> block(kFrames);
      for (int32 i = 0; i < kFrames; ++i) {
        const float v = i % 16 == 0 ? 0.8f : 0.0f;
        block.in[0][static_cast<size_t>(i)] = v;
        block.in[1][static_cast<size_t>(i)] = -v;
      }
      block.data.inputParameterChanges = &changes;
      EXPECT_EQ(a->process(block.data), kResultOk);
      for (int ch = 0; ch < 2; ++ch) run.out.insert(run.out.end(), block.out[ch].begin(), block.out[ch].end());
      MemoryStream saved;
      EXPECT_EQ(c->getState(&saved), kResultOk);
      StateValues s{};
      EXPECT_TRUE(readStateChunk(&saved, s));
      run.after.push_back(s);
    }
    a->release();
    c->terminate();
    EXPECT_EQ(c->release(), 0u);
    return run;
  }
};

std::vector<Block> withoutMaterialPoints(std::vector<Block> blocks) {
  for (Block& b : blocks) b.material.clear();
  return blocks;
}

bool sameState(const StateValues& a, const StateValues& b) {
  for (int k = 0; k < kStateValueCount; ++k)
    if (a.values[k] != b.values[k]) return false;
  return true;
}

// Each sequence either only repeats the material already selected, and then
// plays exactly as without its Material Preset points, or picks another one at
// the last frame of a block, which recalls that material and repairs the shape
// there (the last frame brings no control update that could move the shape).
TEST_F(MaterialPresetTest, RepeatedValueIsNoNewPick) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    int recallBlock;  // -1: nothing recalled
    int recalled;     // the material recalled
  };
  const std::vector<Point> rubber{{0, kRubber}};
  const std::vector<Point> flatRubber{{0, kRubber}, {kFrames - 1, kRubber}};
  const std::vector<Point> steel{{0, kSteel}};
  const Case cases[] = {
      {"same value every block", {{rubber}, {rubber}, {rubber}, {rubber}, {rubber}, {rubber}}, -1, 0},
      {"flat lane", {{flatRubber}, {flatRubber}, {flatRubber}, {flatRubber}, {flatRubber}, {flatRubber}}, -1, 0},
      {"snapping to the same material", {{{{0, 0.3}}}, {{{5, 0.27}, {40, 0.31}}}, {}, {}, {}, {}}, -1, 0},
      {"same value after Bend moved", {{}, {{}, {{0, 0.9}}}, {rubber}, {rubber}, {flatRubber}, {rubber}}, -1, 0},
      {"same value after setState", {{}, {rubber}, {}, {steel, {}, true}, {steel}, {{{0, kSteel}, {63, kSteel}}}}, -1,
       0},
      {"another value", {{rubber}, {rubber}, {{{kFrames - 1, kCircuit}}}, {{{0, kCircuit}}}, {}, {}}, 2, 5},
      {"the old material after setState", {{}, {}, {{}, {}, true}, {{{kFrames - 1, kRubber}}}, {}, {}}, 3, 2},
  };
  const StateValues start = shapedState(2, 0.3, 0.8);
  const StateValues loaded = shapedState(6, 0.65, 0.4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.blocks.size(), static_cast<size_t>(kBlocks));
    const Played run = play(c.blocks, start, loaded);
    const Played plain = play(withoutMaterialPoints(c.blocks), start, loaded);
    if (c.recallBlock < 0) {
      EXPECT_EQ(run.out, plain.out);  // bit for bit
      for (int b = 0; b < kBlocks; ++b) EXPECT_TRUE(sameState(run.after[b], plain.after[b])) << "block " << b;
      continue;
    }
    for (int b = 0; b < c.recallBlock; ++b) EXPECT_TRUE(sameState(run.after[b], plain.after[b])) << "block " << b;
    const StateValues& recalled = run.after[c.recallBlock];
    const StateValues& before = c.recallBlock > 0 && !c.blocks[c.recallBlock].loadBefore
                                    ? run.after[c.recallBlock - 1]
                                    : loaded;
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      const bool kept = id == kParamMix || id == kParamOutput;
      EXPECT_EQ(recalled.values[id], kept ? before.values[id] : kMaterialPresets[c.recalled].values[id]) << id;
    }
    for (int k = 20; k < kStateValueCount; ++k) EXPECT_EQ(recalled.values[k], 0.0) << k;
    EXPECT_NE(run.out, plain.out);
  }
}

// Before any set-up a flush writes the processor's values, by the same rule.
TEST_F(MaterialPresetTest, FlushWithoutEngineKeepsTheSelectedMaterial) {
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  const StateValues start = shapedState(2, 0.3, 0.8);
  loadState(start);
  auto flush = [&](std::vector<Point> material, std::vector<Point> bend) {
    ParamChanges changes;
    if (!bend.empty()) changes.add(kParamBend, bend);
    changes.add(kParamMaterialPreset, material);
    AudioBlock<float> block(4);
    block.data.numSamples = 0;
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(audio->process(block.data), kResultOk);
  };
  flush({{0, kRubber}}, {{0, 0.9}});
  flush({{0, 0.0}, {3, 0.3}}, {});  // only the last point counts, and it snaps to the same material
  StateValues s = savedState();
  EXPECT_EQ(s.values[kParamBend], 0.9);
  EXPECT_EQ(s.values[kParamForce], 0.11);
  for (int k = 0; k < kStateValueCount; ++k) {
    if (k != kParamBend) {
      EXPECT_EQ(s.values[k], start.values[k]) << k;
    }
  }

  flush({{0, kCircuit}}, {});
  s = savedState();
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    const bool kept = id == kParamMix || id == kParamOutput;
    EXPECT_EQ(s.values[id], kept ? start.values[id] : kMaterialPresets[5].values[id]) << id;
  }
  for (int k = 20; k < kStateValueCount; ++k) EXPECT_EQ(s.values[k], 0.0) << k;  // a pick repairs, as in the engine
}

}  // namespace
}  // namespace plomir::test
