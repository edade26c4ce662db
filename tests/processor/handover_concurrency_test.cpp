// setState and getState from a second thread while the audio thread processes
// blocks. Run under ThreadSanitizer in CI: any race on the shared values is a
// report there; here every taken-over state must be one that was written whole.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/material_engine.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "processor/material_processor.h"
#include "tests/processor/host_doubles.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// State k: every value derived from k alone, with Hold Shape on so that
// processing keeps the shape exactly as it was taken over.
double stamp(int k) { return static_cast<double>(k % 997 + 1) / 1000.0; }

StateValues stateNumber(int k) {
  StateValues s{};
  for (int i = 0; i < kStateValueCount; ++i) s.values[i] = stamp(k);
  s.values[kParamHoldShape] = 1.0;
  s.values[kParamRepairNow] = 0.0;
  s.values[kParamBypass] = 0.0;
  return s;
}

// The engine holds state k for one k, in every target, every smoothed value
// (which stays on a target it starts from) and its shape; the preset value
// arrives on its step.
bool wholeState(const MaterialEngine& e) {
  const double v = e.target[kParamBend];
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    double expected = v;
    if (id == kParamHoldShape) expected = 1.0;
    if (id == kParamRepairNow || id == kParamBypass) expected = 0.0;
    if (id == kParamMaterialPreset) expected = snapParamValue(id, v);
    if (e.target[id] != expected || e.smoothed[id] != expected) return false;
  }
  for (double c : e.shape.cells)
    if (c != v) return false;
  return e.shape.bendPosition == v && e.shape.bendVelocity == v;
}

TEST(HandoverConcurrencyTest, StatesCrossWholeWhileBlocksAreProcessed) {
  MaterialProcessor* p = createMaterialProcessor();
  ASSERT_NE(p, nullptr);
  HostContext context;
  ASSERT_EQ(p->initialize(&context), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(p->setupProcessing(setup), kResultOk);
  ASSERT_EQ(p->setActive(true), kResultOk);
  ASSERT_EQ(p->setProcessing(true), kResultOk);

  constexpr int kWrites = 1500;
  std::atomic<bool> done{false};
  std::atomic<bool> audioStarted{false};
  std::atomic<int> badChunks{0};
  std::thread writer([&] {
    // Without this the writer can finish before the audio thread is scheduled.
    while (!audioStarted.load()) std::this_thread::yield();
    MemoryStream in;
    MemoryStream out;
    for (int k = 1; k <= kWrites; ++k) {
      in.bytes.clear();
      in.rewind();
      writeStateChunk(&in, stateNumber(k));
      in.rewind();
      if (static_cast<IComponent*>(p)->setState(&in) != kResultOk) badChunks.fetch_add(1);
      out.bytes.clear();
      out.rewind();
      StateValues read{};
      if (static_cast<IComponent*>(p)->getState(&out) != kResultOk || !readStateChunk(&out, read))
        badChunks.fetch_add(1);
    }
    done.store(true);
  });

  std::vector<float> left(64), right(64), outL(64), outR(64);
  float* inputs[2] = {left.data(), right.data()};
  float* outputs[2] = {outL.data(), outR.data()};
  AudioBusBuffers inBus;
  inBus.numChannels = 2;
  inBus.channelBuffers32 = inputs;
  AudioBusBuffers outBus;
  outBus.numChannels = 2;
  outBus.channelBuffers32 = outputs;
  ProcessData data;
  data.numSamples = 64;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  for (int i = 0; i < 64; ++i) left[i] = right[i] = (i % 16 == 0) ? 0.5f : 0.0f;

  int blocks = 0;
  int torn = 0;
  double lastSeen = -1.0;
  int changes = 0;
  do {
    if (static_cast<IAudioProcessor*>(p)->process(data) != kResultOk) break;
    ++blocks;
    audioStarted.store(true);
    if (p->appliedSeq != 0) {
      if (!wholeState(*p->engine)) ++torn;
      if (p->engine->target[kParamBend] != lastSeen) ++changes;
      lastSeen = p->engine->target[kParamBend];
    }
  } while (!done.load());
  audioStarted.store(true);
  writer.join();
  EXPECT_EQ(badChunks.load(), 0);
  EXPECT_EQ(torn, 0);
  EXPECT_GT(blocks, 0);

  // Once the writer is done the next block takes over its last state.
  ASSERT_EQ(static_cast<IAudioProcessor*>(p)->process(data), kResultOk);
  EXPECT_TRUE(wholeState(*p->engine));
  EXPECT_EQ(p->engine->target[kParamBend], stamp(kWrites));
  RecordProperty("blocks", blocks);
  RecordProperty("states_taken_over", changes);

  EXPECT_EQ(static_cast<IComponent*>(p)->release(), 0u);
}

}  // namespace
}  // namespace plomir::test
