// The process call against a literal frame-by-frame rendition of its
// automation rules: every point and every ramp value handed to setEngineParam
// on every frame, in cursor order, with the preset first. The processor's own
// loop does less work per frame; what reaches the engine, and so every output
// sample, every target and the shape, must be the same to the bit.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/material_engine.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "processor/material_processor.h"
#include "tests/processor/host_doubles.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct ReferenceCursor {
  ParamQueue* queue;
  int32_t id;
  int32_t pointIndex;
  int32_t nextOffset;
  int32_t prevOffset;
  double nextValue;
  double prevValue;
  bool valid;
};

void referenceBlock(MaterialEngine& e, ParamChanges& changes, const std::vector<double>& in, std::vector<double>& outL,
                    std::vector<double>& outR) {
  std::vector<ReferenceCursor> cursors;
  for (ParamQueue* q : changes.queues) {
    if (!q || q->id >= 20 || q->points.empty() || cursors.size() == 40) continue;
    ReferenceCursor c{q, static_cast<int32_t>(q->id), 0, q->points[0].offset, -1,
                      clamp01(q->points[0].value), e.target[q->id], true};
    cursors.push_back(c);
  }
  for (size_t k = 1; k < cursors.size(); ++k) {
    if (cursors[k].id != kParamMaterialPreset) continue;
    const ReferenceCursor preset = cursors[k];
    cursors.erase(cursors.begin() + static_cast<long>(k));
    cursors.insert(cursors.begin(), preset);
    break;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(in.size()); ++i) {
    for (ReferenceCursor& c : cursors) {
      while (c.valid) {
        if (i < c.nextOffset) {
          const bool isSwitch = c.id >= 15 && c.id <= 18;
          if (!isSwitch && c.prevOffset < c.nextOffset) {
            const double t = clamp01(static_cast<double>(i - c.prevOffset) / static_cast<double>(c.nextOffset - c.prevOffset));
            setEngineParam(e, static_cast<uint32_t>(c.id), c.prevValue + (c.nextValue - c.prevValue) * t);
          }
          break;
        }
        setEngineParam(e, static_cast<uint32_t>(c.id), c.nextValue);
        c.prevValue = c.nextValue;
        c.prevOffset = c.nextOffset;
        c.pointIndex += 1;
        if (c.pointIndex >= static_cast<int32_t>(c.queue->points.size())) {
          c.valid = false;
          break;
        }
        c.nextOffset = c.queue->points[static_cast<size_t>(c.pointIndex)].offset;
        c.nextValue = clamp01(c.queue->points[static_cast<size_t>(c.pointIndex)].value);
      }
    }
    const StereoSample y = processSample(e, in[static_cast<size_t>(i)], in[static_cast<size_t>(i)]);
    outL[static_cast<size_t>(i)] = y.left;
    outR[static_cast<size_t>(i)] = y.right;
  }
}

void fillBlock(ParamChanges& c, int block, int32_t frames) {
  const double w = 0.1 * block;
  c.add(kParamBend, {{3, 0.9 - w}, {frames / 2, 0.1 + w}, {frames - 10, 0.5}});
  c.add(kParamMix, {{0, 0.3}, {0, 0.5}, {frames / 3, 0.2 + w}, {frames - 1, 0.9}});
  c.add(kParamOutput, {{frames / 4, 0.6}, {frames + 40, 0.8}});  // a ramp beyond the block's end
  c.add(kParamBodyTune, {{40, 0.6 - w}});
  c.add(kParamHoldShape, {{frames / 5, 1.0}, {frames / 5 + 1, 0.0}});
  c.add(kParamRepairNow, {{70 % frames, 1.0}, {71 % frames, 0.0}});
  c.add(kParamMaterialPreset, {{frames / 2, (block + 2) / 7.0}});
  c.add(kParamKeepLows, {{0, 0.2}, {frames - 1, 0.7 - w}});
  c.add(kParamBypass, {{frames - 20, block == 1 ? 1.0 : 0.0}});
  c.add(kParamResonance, {{7, 1.7}, {frames / 2, -0.4}});
  c.add(kParamTexture, {{frames / 2, 0.8}});
  c.add(kParamMix, {{frames / 2 + 1, 0.66}});  // a second queue for one id
}

// No Mix or Output ramp: between points the processor hands the engine two
// frames at a time, so the points fall on either frame of a pair, next to
// control updates and on the last frame.
void fillSparseBlock(ParamChanges& c, int block, int32_t frames) {
  c.add(kParamBend, {{1, 0.2}, {31, 0.8}, {frames - 2, 0.4}});
  c.add(kParamBodyTune, {{64, 0.3 + 0.1 * block}});
  c.add(kParamBypass, {{33, 1.0}, {frames / 2 | 1, 0.0}});
  c.add(kParamTexture, {{frames - 3, 0.9}});
  c.add(kParamMaterialPreset, {{95, block / 7.0}});
  c.add(kParamResonance, {{frames + 40, 0.1 * block}});  // written on control frames and the last frame
}

TEST(ProcessReferenceTest, SameEngineInputAsFrameByFrameAutomation) {
  MaterialProcessor* p = createMaterialProcessor();
  ASSERT_NE(p, nullptr);
  HostContext context;
  ASSERT_EQ(p->initialize(&context), kResultOk);
  ProcessSetup setup{kRealtime, kSample64, 300, 44100.0};
  ASSERT_EQ(p->setupProcessing(setup), kResultOk);
  ASSERT_EQ(p->setActive(true), kResultOk);
  ASSERT_EQ(p->setProcessing(true), kResultOk);
  ASSERT_EQ(static_cast<IComponent*>(p)->activateBus(kAudio, kInput, 0, true), kResultOk);
  ASSERT_EQ(static_cast<IComponent*>(p)->activateBus(kAudio, kOutput, 0, true), kResultOk);

  MaterialEngine* reference = createMaterialEngine();
  ASSERT_NE(reference, nullptr);
  setSampleRate(*reference, 44100.0);
  resetForProcessing(*reference);

  uint32_t noise = 77;
  // Blocks 0 to 3 ramp Mix and Output throughout, 4 to 6 do not, 7 has no
  // parameter changes at all.
  for (int block = 0; block < 8; ++block) {
    const int32_t blockFrames[] = {300, 250, 77, 150, 255, 131, 300, 63};
    const int32_t frames = blockFrames[block];
    std::vector<double> in(static_cast<size_t>(frames));
    for (double& v : in) {
      noise = noise * 1664525u + 1013904223u;
      v = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.5;
    }
    std::vector<double> outL(in.size()), outR(in.size()), refL(in.size()), refR(in.size());
    double* inputs[2] = {in.data(), in.data()};
    double* outputs[2] = {outL.data(), outR.data()};
    AudioBusBuffers inBus;
    inBus.numChannels = 2;
    inBus.channelBuffers64 = inputs;
    AudioBusBuffers outBus;
    outBus.numChannels = 2;
    outBus.channelBuffers64 = outputs;
    ParamChanges changes;
    if (block < 4) fillBlock(changes, block, frames);
    if (block >= 4 && block < 7) fillSparseBlock(changes, block, frames);
    ProcessData data;
    data.symbolicSampleSize = kSample64;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(static_cast<IAudioProcessor*>(p)->process(data), kResultOk);
    referenceBlock(*reference, changes, in, refL, refR);

    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(std::memcmp(&outL[i], &refL[i], sizeof(double)), 0) << "block " << block << " frame " << i;
      ASSERT_EQ(std::memcmp(&outR[i], &refR[i], sizeof(double)), 0) << "block " << block << " frame " << i;
    }
    EXPECT_EQ(std::memcmp(p->engine->target, reference->target, sizeof reference->target), 0) << block;
    EXPECT_EQ(std::memcmp(p->engine->smoothed, reference->smoothed, sizeof reference->smoothed), 0) << block;
    EXPECT_EQ(std::memcmp(&p->engine->shape, &reference->shape, sizeof reference->shape), 0) << block;
    EXPECT_EQ(std::memcmp(p->engine, reference, sizeof *reference), 0) << block;
  }
  destroyMaterialEngine(reference);
  EXPECT_EQ(static_cast<IComponent*>(p)->release(), 0u);
}

}  // namespace
}  // namespace plomir::test
