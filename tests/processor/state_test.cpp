#include <cstring>
#include <limits>
#include <utility>

#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using ProcessorStateTest = ProcessorHost;

// A state that differs from the defaults everywhere, with Hold Shape on so
// that processing keeps the shape exactly as loaded.
StateValues heldState() {
  StateValues s{};
  for (int id = 0; id < 20; ++id) s.values[id] = 0.03 * (id + 1);
  s.values[kParamHoldShape] = 1.0;
  s.values[kParamRepairNow] = 0.0;
  s.values[kParamBypass] = 0.0;
  s.values[kParamMaterialPreset] = 2.0 / 7.0;
  for (int k = 0; k < 8; ++k) s.values[20 + k] = 0.1 * (k + 1);
  s.values[28] = -0.75;
  s.values[29] = 2.5;
  return s;
}

void expectSameValues(const StateValues& actual, const StateValues& expected) {
  for (int k = 0; k < kStateValueCount; ++k)
    EXPECT_EQ(std::memcmp(&actual.values[k], &expected.values[k], sizeof(double)), 0)
        << "entry " << k << ": " << actual.values[k] << " vs " << expected.values[k];
}

TEST_F(ProcessorStateTest, FreshProcessorSavesTheDefaults) {
  expectSameValues(savedState(), defaultState());
}

TEST_F(ProcessorStateTest, ChunkRoundTripWithoutProcessing) {
  const StateValues s = heldState();
  MemoryStream first;
  writeChunk(first, s);
  first.chunkLimit = 1;  // a stream that moves one byte per call
  ASSERT_EQ(component->setState(&first), kResultOk);
  MemoryStream saved;
  ASSERT_EQ(component->getState(&saved), kResultOk);
  EXPECT_EQ(saved.bytes, first.bytes);

  // A second processor takes the saved chunk over unchanged.
  void* out = nullptr;
  ASSERT_EQ(factory->createInstance(kProcessorClassId, IComponent_iid, &out), kResultOk);
  auto* other = static_cast<IComponent*>(out);
  saved.rewind();
  ASSERT_EQ(other->setState(&saved), kResultOk);
  MemoryStream again;
  ASSERT_EQ(other->getState(&again), kResultOk);
  EXPECT_EQ(again.bytes, first.bytes);
  EXPECT_EQ(other->release(), 0u);
}

TEST_F(ProcessorStateTest, LoadedStateReachesTheRunningEngine) {
  start();
  const StateValues s = heldState();
  loadState(s);
  ASSERT_EQ(runBlock(64, nullptr), kResultOk);
  // Published back from the engine: the targets as stored, the shape held.
  expectSameValues(savedState(), s);
}

TEST_F(ProcessorStateTest, LoadedStateReachesAnEngineCreatedLater) {
  StateValues s = heldState();
  s.values[kParamMaterialPreset] = 2.0 / 7.0;
  loadState(s);
  start();
  ASSERT_EQ(runBlock(32, nullptr), kResultOk);
  expectSameValues(savedState(), s);
}

// A chunk may hold any value in [0, 1] for the stepped parameters. They are
// taken over snapped to their steps, as a parameter change would set them, so
// the chunk sounds and saves the same whether it arrives before the engine
// exists or while blocks run, and the same as its snapped twin.
TEST_F(ProcessorStateTest, SteppedValuesFromAChunkDoNotDependOnWhenItLoads) {
  StateValues offGrid = heldState();
  offGrid.values[kParamHoldShape] = 0.6;
  offGrid.values[kParamRepairNow] = 0.2;
  offGrid.values[kParamBypass] = 0.45;
  offGrid.values[kParamMaterialPreset] = 0.3;
  StateValues snapped = offGrid;
  snapped.values[kParamHoldShape] = 1.0;
  snapped.values[kParamRepairNow] = 0.0;
  snapped.values[kParamBypass] = 0.0;
  snapped.values[kParamMaterialPreset] = 2.0 / 7.0;

  struct Run {
    StateValues loadedAt;  // what getState reports right after setState
    std::vector<float> out;
    StateValues afterBlock;
  };
  auto run = [&](const StateValues& chunk, bool whileProcessing) {
    Run r;
    if (!whileProcessing) loadState(chunk);
    start();
    if (whileProcessing) loadState(chunk);  // taken over at the next block
    r.loadedAt = savedState();
    AudioBlock<float> block(64);
    block.in[0][0] = 0.5f;
    block.in[1][3] = -0.25f;
    EXPECT_EQ(audio->process(block.data), kResultOk);
    r.out = block.out[0];
    r.out.insert(r.out.end(), block.out[1].begin(), block.out[1].end());
    r.afterBlock = savedState();
    EXPECT_EQ(component->terminate(), kResultOk);
    loadState(defaultState());
    return r;
  };
  const Run reference = run(snapped, false);
  expectSameValues(reference.loadedAt, snapped);
  for (const StateValues* chunk : {&snapped, &offGrid}) {
    for (bool whileProcessing : {false, true}) {
      const Run r = run(*chunk, whileProcessing);
      SCOPED_TRACE(testing::Message() << (chunk == &offGrid ? "off grid" : "snapped")
                                      << (whileProcessing ? ", while processing" : ", before activation"));
      expectSameValues(r.loadedAt, snapped);
      EXPECT_EQ(std::memcmp(r.out.data(), reference.out.data(), r.out.size() * sizeof(float)), 0);
      expectSameValues(r.afterBlock, reference.afterBlock);
    }
  }
}

// The body blend follows Force and the fold follows Texture from the first
// frame after a loaded state, not from the next control update: the state
// lands 40 frames into a 32-frame period, and a frame of sound must come out
// differently when only that knob differs.
TEST_F(ProcessorStateTest, LoadedForceAndTextureActOnTheNextFrame) {
  StateValues before = heldState();  // Hold Shape keeps its cells, so there is damage to fold with
  before.values[kParamForce] = 0.2;
  before.values[kParamTexture] = 0.2;
  start();
  auto firstFrameAfter = [&](const StateValues& loaded) {
    // Every run starts from the same state, reset and 40 frames of silence.
    loadState(before);
    EXPECT_EQ(audio->setProcessing(false), kResultOk);
    EXPECT_EQ(audio->setProcessing(true), kResultOk);
    EXPECT_EQ(runBlock(40, nullptr), kResultOk);
    loadState(loaded);
    AudioBlock<float> frame(1);
    frame.in[0][0] = 0.5f;
    frame.in[1][0] = -0.25f;
    EXPECT_EQ(audio->process(frame.data), kResultOk);
    return std::pair<float, float>{frame.out[0][0], frame.out[1][0]};
  };
  const std::pair<float, float> unchanged = firstFrameAfter(before);
  for (ParamId knob : {kParamForce, kParamTexture}) {
    StateValues changed = before;
    changed.values[knob] = 0.9;
    const std::pair<float, float> out = firstFrameAfter(changed);
    EXPECT_NE(out.first, unchanged.first) << knob;
    EXPECT_NE(out.second, unchanged.second) << knob;
  }
}

TEST_F(ProcessorStateTest, RefusedChunksChangeNothing) {
  start();
  const StateValues s = heldState();
  loadState(s);
  ASSERT_EQ(runBlock(16, nullptr), kResultOk);

  MemoryStream good;
  writeChunk(good, defaultState());
  auto corrupt = [&](size_t at, uint8_t value) {
    MemoryStream bad;
    bad.bytes = good.bytes;
    bad.bytes[at] = value;
    return bad;
  };
  StateValues outOfRange = defaultState();
  outOfRange.values[28] = -1.01;
  StateValues notFinite = defaultState();
  notFinite.values[3] = std::numeric_limits<double>::quiet_NaN();

  std::vector<MemoryStream> refused;
  refused.push_back(corrupt(0, 'X'));         // magic
  refused.push_back(corrupt(8, 2));           // version
  refused.push_back(corrupt(100, 0x55));      // payload, checksum no longer matches
  refused.push_back(corrupt(259, 0));         // checksum
  refused.emplace_back();                     // empty stream
  refused.back().bytes.assign(good.bytes.begin(), good.bytes.begin() + 259);  // one byte short
  refused.emplace_back();
  writeChunk(refused.back(), outOfRange);
  refused.emplace_back();
  writeChunk(refused.back(), notFinite);
  refused.emplace_back();
  refused.back().bytes = good.bytes;
  refused.back().refuse = true;

  for (MemoryStream& stream : refused) {
    EXPECT_EQ(component->setState(&stream), kResultFalse);
    ASSERT_EQ(runBlock(16, nullptr), kResultOk);
    expectSameValues(savedState(), s);
  }
  EXPECT_EQ(component->setState(nullptr), kResultFalse);
  expectSameValues(savedState(), s);
}

TEST_F(ProcessorStateTest, RefusingStreamFailsGetState) {
  MemoryStream refusing;
  refusing.refuse = true;
  EXPECT_EQ(component->getState(&refusing), kResultFalse);
  EXPECT_EQ(component->getState(nullptr), kResultFalse);
}

// A chunk saved by the controller carries a zero shape and clears the
// material's memory.
TEST_F(ProcessorStateTest, ControllerChunkClearsTheShape) {
  start();
  loadState(heldState());
  ASSERT_EQ(runBlock(16, nullptr), kResultOk);
  StateValues fromController = defaultState();
  loadState(fromController);
  ASSERT_EQ(runBlock(16, nullptr), kResultOk);
  const StateValues saved = savedState();
  for (int k = 20; k < 30; ++k) EXPECT_EQ(saved.values[k], 0.0) << k;
}

TEST_F(ProcessorStateTest, TerminateKeepsThePublishedState) {
  start();
  const StateValues s = heldState();
  loadState(s);
  ASSERT_EQ(runBlock(16, nullptr), kResultOk);
  ASSERT_EQ(audio->setProcessing(false), kResultOk);
  ASSERT_EQ(component->setActive(false), kResultOk);
  ASSERT_EQ(component->terminate(), kResultOk);
  expectSameValues(savedState(), s);
}

}  // namespace
}  // namespace plomir::test
