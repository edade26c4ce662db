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

// A processor and a reference engine started alike: 64-bit stereo at 44.1 kHz.
struct ReferencePair {
  MaterialProcessor* p = nullptr;
  MaterialEngine* reference = nullptr;
  HostContext context;
  uint32_t noise = 77;

  void start(int32 maxBlock) {
    p = createMaterialProcessor();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->initialize(&context), kResultOk);
    ProcessSetup setup{kRealtime, kSample64, maxBlock, 44100.0};
    ASSERT_EQ(p->setupProcessing(setup), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    ASSERT_EQ(p->setProcessing(true), kResultOk);
    ASSERT_EQ(static_cast<IComponent*>(p)->activateBus(kAudio, kInput, 0, true), kResultOk);
    ASSERT_EQ(static_cast<IComponent*>(p)->activateBus(kAudio, kOutput, 0, true), kResultOk);
    reference = createMaterialEngine();
    ASSERT_NE(reference, nullptr);
    setSampleRate(*reference, 44100.0);
    resetForProcessing(*reference);
  }

  ~ReferencePair() {
    if (reference) destroyMaterialEngine(reference);
    if (p) {
      EXPECT_EQ(static_cast<IComponent*>(p)->release(), 0u);
    }
  }

  // One block of noise with the given changes through both; every output
  // sample and in the end the whole engine record must be the same.
  void block(int32_t frames, ParamChanges& changes, int tag) {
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
      ASSERT_EQ(std::memcmp(&outL[i], &refL[i], sizeof(double)), 0) << "block " << tag << " frame " << i;
      ASSERT_EQ(std::memcmp(&outR[i], &refR[i], sizeof(double)), 0) << "block " << tag << " frame " << i;
    }
    EXPECT_EQ(std::memcmp(p->engine->target, reference->target, sizeof reference->target), 0) << tag;
    EXPECT_EQ(std::memcmp(p->engine->smoothed, reference->smoothed, sizeof reference->smoothed), 0) << tag;
    EXPECT_EQ(std::memcmp(&p->engine->shape, &reference->shape, sizeof reference->shape), 0) << tag;
    ASSERT_EQ(std::memcmp(p->engine, reference, sizeof *reference), 0) << tag;
  }
};

TEST(ProcessReferenceTest, SameEngineInputAsFrameByFrameAutomation) {
  ReferencePair pair;
  pair.start(300);
  if (::testing::Test::HasFatalFailure()) return;
  // Blocks 0 to 3 ramp Mix and Output throughout, 4 to 6 do not, 7 has no
  // parameter changes at all.
  for (int block = 0; block < 8; ++block) {
    const int32_t blockFrames[] = {300, 250, 77, 150, 255, 131, 300, 63};
    const int32_t frames = blockFrames[block];
    ParamChanges changes;
    if (block < 4) fillBlock(changes, block, frames);
    if (block >= 4 && block < 7) fillSparseBlock(changes, block, frames);
    pair.block(frames, changes, block);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Every parameter automated at once as a host plays lanes, with the cases
// whose order matters: points of one parameter in two lanes, a pick after,
// at and before other lanes' points (at frame 0 too), a second pick lane,
// offsets before the block, beyond it and out of order, values outside the
// range.
TEST(ProcessReferenceTest, DenseAutomationOfEveryParameter) {
  ReferencePair pair;
  pair.start(1024);
  if (::testing::Test::HasFatalFailure()) return;
  uint32_t rng = 5;
  auto next = [&rng](uint32_t n) {
    rng = rng * 1664525u + 1013904223u;
    return static_cast<int32_t>((rng >> 8) % n);
  };
  for (int block = 0; block < 400; ++block) {
    const int32_t frames = 1 + next(1024);
    ParamChanges changes;
    // Bend to Texture: a lane of one point at the end instead of four.
    const uint32_t single = next(2) == 0 ? static_cast<uint32_t>(next(11)) : 20u;
    for (uint32_t id = 0; id < 20; ++id) {
      const bool isSwitch = id >= 15 && id <= 18;
      if ((isSwitch && next(3) == 0) || id == single) continue;
      std::vector<Point> points;
      for (int k = 0; k < 4; ++k) {
        int32_t offset = k * frames / 4 + next(static_cast<uint32_t>(frames / 4 + 1));
        if (next(16) == 0) offset = next(2) == 0 ? -1 - next(5) : frames + next(50);
        const double value = id == 18 ? next(8) / 7.0 : (isSwitch ? next(2) : next(1401) / 1000.0 - 0.2);
        points.push_back({offset, value});
      }
      if (next(8) == 0) std::swap(points[1], points[2]);
      if (id == 18 && next(4) == 0) points[0].offset = 0;
      changes.add(id, points);
    }
    // A second pick lane, then a lane of one point that holds from its
    // frame on (before the block: from frame 0), so that the order of the
    // two shows.
    if (next(4) == 0) changes.add(kParamMaterialPreset, {{next(static_cast<uint32_t>(frames)), next(8) / 7.0}});
    if (single < 20) changes.add(single, {{next(3) == 0 ? -3 : next(static_cast<uint32_t>(frames)), 0.5}});
    if (next(3) == 0) changes.add(static_cast<uint32_t>(next(20)), {{next(static_cast<uint32_t>(frames)), 0.25}});
    pair.block(frames, changes, block);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace plomir::test
