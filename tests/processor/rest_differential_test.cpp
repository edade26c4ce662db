// Frames at rest against the whole path: two processors get the same calls,
// one with every frame through the whole path. Sound, a silence long enough
// for every material to come to rest, edits of every kind while it rests,
// then sound again; every output sample, silence flag, meter point, stored
// state and the engine record itself must be the same to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/control_update.h"
#include "engine/material_engine.h"
#include "engine/rest_state.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "processor/material_processor.h"
#include "tests/processor/host_doubles.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr int32 kMaxBlock = 4096;

enum class Input { kNoise, kZeros, kFlagged };

struct Scenario {
  int material;
  int32 sampleSize;
  int32 channels;
  double rate;
  std::vector<int32> blocks;  // block sizes, in turn
  bool lowsOffAtTheEnd;       // Keep Lows to 0 in the last block of sound
};

template <typename Sample>
class Twins {
 public:
  explicit Twins(const Scenario& s) : scenario_(s) {
    for (auto& ch : in_) ch.resize(kMaxBlock);
    for (auto& proc : out_)
      for (auto& ch : proc) ch.resize(kMaxBlock);
  }

  // A host's start sequence for both; the second runs every frame in full.
  void start() {
    const Scenario& s = scenario_;
    for (MaterialProcessor*& p : procs_) {
      p = createMaterialProcessor();
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(p->initialize(&context_), kResultOk);
      SpeakerArrangement arr = s.channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
      SpeakerArrangement out = arr;
      ASSERT_EQ(p->setBusArrangements(&arr, 1, &out, 1), kResultOk);
      ProcessSetup setup{kRealtime, s.sampleSize, kMaxBlock, s.rate};
      ASSERT_EQ(p->setupProcessing(setup), kResultOk);
      ASSERT_EQ(static_cast<IComponent*>(p)->activateBus(kAudio, kInput, 0, true), kResultOk);
      ASSERT_EQ(static_cast<IComponent*>(p)->activateBus(kAudio, kOutput, 0, true), kResultOk);
      ASSERT_EQ(p->setActive(true), kResultOk);
      ASSERT_EQ(p->setProcessing(true), kResultOk);
    }
    procs_[1]->engine->fullComputation = true;
  }
  ~Twins() {
    for (MaterialProcessor* p : procs_) {
      if (!p) continue;
      p->terminate();
      static_cast<IComponent*>(p)->release();
    }
  }

  MaterialEngine& resting() { return *procs_[0]->engine; }

  // The next block in the scenario's turn of sizes.
  int32 nextSize() { return scenario_.blocks[turn_++ % scenario_.blocks.size()]; }

  // One block through both; fill adds changes for a block of the given size.
  void block(int32 frames, Input input, const std::function<void(ParamChanges&, int32)>& fill = {},
             int32 impulseAt = -1, Sample impulse = Sample(0), int impulseChannels = 3) {
    for (int ch = 0; ch < 2; ++ch) {
      for (int32 i = 0; i < frames; ++i) {
        noise_ = noise_ * 1664525u + 1013904223u;
        const double v = (static_cast<double>(noise_ >> 8) / 8388608.0 - 1.0) * 0.5;
        // Behind a silence flag the buffer holds anything; the flag counts.
        in_[ch][static_cast<size_t>(i)] = input == Input::kZeros ? Sample(0) : static_cast<Sample>(v);
      }
      if (impulseAt >= 0 && ((impulseChannels >> ch) & 1)) in_[ch][static_cast<size_t>(impulseAt)] = impulse;
    }
    ParamChanges changes;
    if (fill) fill(changes, frames);
    ParamChanges meters[2];
    uint64 silence[2] = {};
    tresult results[2] = {};
    for (int k = 0; k < 2; ++k) {
      Sample* inputs[2] = {in_[0].data(), in_[1].data()};
      // A host's output buffers hold anything before the call.
      for (auto& ch : out_[k]) std::fill(ch.begin(), ch.end(), Sample(-1));
      Sample* outputs[2] = {out_[k][0].data(), out_[k][1].data()};
      AudioBusBuffers inBus;
      inBus.numChannels = scenario_.channels;
      inBus.silenceFlags = input == Input::kFlagged ? (scenario_.channels == 2 ? 3u : 1u) : 0u;
      AudioBusBuffers outBus;
      outBus.numChannels = scenario_.channels;
      if constexpr (sizeof(Sample) == 8) {
        inBus.channelBuffers64 = inputs;
        outBus.channelBuffers64 = outputs;
      } else {
        inBus.channelBuffers32 = inputs;
        outBus.channelBuffers32 = outputs;
      }
      ProcessData data;
      data.symbolicSampleSize = scenario_.sampleSize;
      data.numSamples = frames;
      data.numInputs = 1;
      data.numOutputs = 1;
      data.inputs = &inBus;
      data.outputs = &outBus;
      data.inputParameterChanges = &changes;
      data.outputParameterChanges = &meters[k];
      results[k] = static_cast<IAudioProcessor*>(procs_[k])->process(data);
      silence[k] = outBus.silenceFlags;
    }
    frames_ += frames;
    ASSERT_EQ(results[0], kResultOk);
    ASSERT_EQ(results[1], kResultOk);
    ASSERT_EQ(silence[0], silence[1]) << where();
    for (int ch = 0; ch < scenario_.channels; ++ch) {
      ASSERT_EQ(std::memcmp(out_[0][ch].data(), out_[1][ch].data(), sizeof(Sample) * static_cast<size_t>(frames)), 0)
          << "channel " << ch << where();
    }
    ASSERT_EQ(meters[0].queues.size(), meters[1].queues.size()) << where();
    for (size_t q = 0; q < meters[0].queues.size(); ++q) {
      const ParamQueue& a = *meters[0].queues[q];
      const ParamQueue& b = *meters[1].queues[q];
      ASSERT_EQ(a.id, b.id);
      ASSERT_EQ(a.points.size(), b.points.size());
      for (size_t n = 0; n < a.points.size(); ++n) {
        ASSERT_EQ(a.points[n].offset, b.points[n].offset);
        ASSERT_EQ(std::memcmp(&a.points[n].value, &b.points[n].value, sizeof(double)), 0) << "meter" << where();
      }
    }
  }

  // Blocks of silence (every third behind silence flags) for at least the
  // given seconds.
  void silence(double seconds, const std::function<void(ParamChanges&, int32)>& fill = {}) {
    const int64_t until = frames_ + static_cast<int64_t>(seconds * scenario_.rate);
    while (frames_ < until) {
      block(nextSize(), (turn_ % 3 == 0) ? Input::kFlagged : Input::kZeros, fill);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  void sound(double seconds, const std::function<void(ParamChanges&, int32)>& fill = {}) {
    const int64_t until = frames_ + static_cast<int64_t>(seconds * scenario_.rate);
    while (frames_ < until) {
      block(nextSize(), Input::kNoise, fill);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // Silence until the resting processor's path is at rest; false when it is
  // not within the given seconds.
  bool silenceUntilAtRest(double seconds) {
    const int64_t until = frames_ + static_cast<int64_t>(seconds * scenario_.rate);
    while (frames_ < until) {
      if (bodyAtRest(resting()) && lowsAtRest(resting())) return true;
      block(nextSize(), (turn_ % 3 == 0) ? Input::kFlagged : Input::kZeros);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return false;
  }

  // Both stored states and both engine records, the switch aside.
  void compareState() {
    MemoryStream streams[2];
    for (int k = 0; k < 2; ++k) ASSERT_EQ(procs_[k]->getState(&streams[k]), kResultOk);
    ASSERT_EQ(streams[0].bytes.size(), 260u);
    ASSERT_EQ(streams[0].bytes, streams[1].bytes) << where();
    // The loop gains the resting engine has left to its next writing frame.
    settleRest(resting());
    procs_[1]->engine->fullComputation = false;
    const bool same = std::memcmp(procs_[0]->engine, procs_[1]->engine, sizeof(MaterialEngine)) == 0;
    procs_[1]->engine->fullComputation = true;
    ASSERT_TRUE(same) << "engine record" << where();
  }

  void both(const std::function<void(MaterialProcessor&)>& call) {
    for (MaterialProcessor* p : procs_) call(*p);
  }

  std::string where() const { return " at frame " + std::to_string(frames_) + ", material " +
                                     std::to_string(scenario_.material); }

 private:
  Scenario scenario_;
  HostContext context_;
  MaterialProcessor* procs_[2] = {nullptr, nullptr};
  std::vector<Sample> in_[2];
  std::vector<Sample> out_[2][2];
  uint32_t noise_ = 12345;
  size_t turn_ = 0;
  int64_t frames_ = 0;
};

void ramp(ParamChanges& c, ParamID id, int32 frames, double from, double to) {
  c.add(id, {{0, from}, {frames - 1, to}});
}

// One edit of each kind, applied while the path rests; each is followed by
// silence and a comparison of the stored states and engine records.
template <typename Sample>
void editsWhileResting(Twins<Sample>& t, int material) {
  using Fill = std::function<void(ParamChanges&, int32)>;
  const Fill edits[] = {
      [](ParamChanges& c, int32 n) { ramp(c, kParamMix, n, 0.62, 0.05); },
      [](ParamChanges& c, int32 n) { ramp(c, kParamOutput, n, 0.75, 0.2); },
      [](ParamChanges& c, int32 n) { c.add(kParamBypass, {{n / 2, 1.0}}); },
      [](ParamChanges& c, int32) { c.add(kParamBypass, {{0, 0.0}}); },
      [](ParamChanges& c, int32 n) { ramp(c, kParamKeepLows, n, 0.5, 0.0); },
      [](ParamChanges& c, int32 n) { ramp(c, kParamKeepLows, n, 0.0, 0.9); },
      [](ParamChanges& c, int32 n) { ramp(c, kParamTexture, n, 0.1, 1.0); },
      [material](ParamChanges& c, int32 n) { c.add(kParamMaterialPreset, {{n / 3, ((material + 3) % 8) / 7.0}}); },
      [](ParamChanges& c, int32 n) { c.add(kParamRepairNow, {{n - 1, 1.0}}); },
      [](ParamChanges& c, int32) { c.add(kParamHoldShape, {{0, 1.0}}); },
      [](ParamChanges& c, int32 n) { c.add(kParamHoldShape, {{n / 2, 0.0}}); },
      [](ParamChanges& c, int32 n) {
        for (ParamID id = 0; id < 15; ++id) ramp(c, id, n, 0.9, 0.1 + 0.05 * id);
        ramp(c, kParamAudioReactivity, n, 0.0, 1.0);
      },
      [](ParamChanges& c, int32 n) { ramp(c, kParamStereoWidth, n, 0.0, 1.0); },
  };
  for (const Fill& edit : edits) {
    t.block(t.nextSize(), Input::kZeros, edit);
    t.silence(0.4);
    t.compareState();
    if (::testing::Test::HasFatalFailure()) return;
  }

  // A changes-only block, a stored state, a restart and a reset.
  t.block(0, Input::kZeros, [](ParamChanges& c, int32) { c.add(kParamTexture, {{0, 0.7}}); });
  {
    StateValues v{};
    for (int id = 0; id < 20; ++id) v.values[id] = kMaterialPresets[(material + 5) % 8].values[id];
    for (int k = 0; k < 8; ++k) v.values[20 + k] = 0.1 * k;
    v.values[28] = -0.4;
    v.values[29] = 1.5;
    MemoryStream stream;
    ASSERT_TRUE(writeStateChunk(&stream, v));
    t.both([&stream](MaterialProcessor& p) {
      stream.rewind();
      ASSERT_EQ(p.setState(&stream), kResultOk);
    });
  }
  t.silence(0.5);
  t.compareState();
  t.both([](MaterialProcessor& p) {
    ASSERT_EQ(p.setProcessing(false), kResultOk);
    ASSERT_EQ(p.setProcessing(true), kResultOk);
  });
  t.silence(0.5);
  t.compareState();
  t.both([](MaterialProcessor& p) {
    ASSERT_EQ(p.setActive(false), kResultOk);
    ASSERT_EQ(p.setActive(true), kResultOk);
    ASSERT_EQ(p.setProcessing(true), kResultOk);
  });
  t.silence(0.5);
  t.compareState();
}

template <typename Sample>
void runScenario(const Scenario& s) {
  Twins<Sample> t(s);
  t.start();
  if (::testing::Test::HasFatalFailure()) return;
  t.block(t.nextSize(), Input::kNoise, [&s](ParamChanges& c, int32) {
    c.add(kParamMaterialPreset, {{0, s.material / 7.0}});
  });
  t.sound(1.0);
  if (s.lowsOffAtTheEnd) t.block(t.nextSize(), Input::kNoise, [](ParamChanges& c, int32) {
    c.add(kParamKeepLows, {{0, 0.0}});
  });
  t.compareState();
  ASSERT_TRUE(t.silenceUntilAtRest(120.0)) << "never at rest" << t.where();
  t.compareState();
  t.silence(20.0);
  t.compareState();
  editsWhileResting(t, s.material);
  if (::testing::Test::HasFatalFailure()) return;

  // Sound returns with a single sample: the smallest, a signed zero, then
  // noise again.
  ASSERT_TRUE(t.silenceUntilAtRest(120.0)) << t.where();
  // Bypassed, a signed zero passes straight through.
  t.block(64, Input::kZeros, [](ParamChanges& c, int32) { c.add(kParamBypass, {{0, 1.0}}); });
  t.silence(0.5);
  t.block(64, Input::kZeros, {}, 40, Sample(-0.0));
  t.block(64, Input::kZeros, [](ParamChanges& c, int32) { c.add(kParamBypass, {{0, 0.0}}); });
  t.silence(0.1);
  t.block(64, Input::kZeros, {}, 63, Sample(1e-30));
  t.silence(1.0);
  t.compareState();
  // Sound in the second channel alone wakes the path too.
  ASSERT_TRUE(t.silenceUntilAtRest(120.0)) << t.where();
  t.block(64, Input::kZeros, {}, 21, Sample(0.25), 2);
  t.silence(0.5);
  t.compareState();
  // Lines a few samples long carry a waking impulse round within the control
  // period it falls in; impulses at three phases of the period.
  t.block(64, Input::kZeros, [](ParamChanges& c, int32) {
    c.add(kParamBodyTune, {{0, 1.0}});
    c.add(kParamHardness, {{0, 0.0}});
  });
  for (int32 size : {37, 41, 50}) {
    ASSERT_TRUE(t.silenceUntilAtRest(120.0)) << t.where();
    t.block(size, Input::kZeros, {}, size - 1, Sample(0.25));
    t.silence(0.01);
    t.compareState();
  }
  ASSERT_TRUE(t.silenceUntilAtRest(120.0)) << t.where();
  t.block(4096, Input::kZeros, {}, 4095, Sample(0.25));
  t.sound(0.5);
  t.compareState();
  t.silence(2.0);
  t.compareState();
}

TEST(RestDifferentialTest, EveryMaterialRestsToTheBit) {
  const Scenario scenarios[] = {
      {0, kSample32, 2, 48000.0, {512, 1, 4096, 33, 7, 64}, false},
      {1, kSample64, 1, 44100.0, {4096, 31, 1, 500, 32}, false},
      {2, kSample32, 1, 96000.0, {1024, 2, 4096, 63}, true},
      {3, kSample64, 2, 48000.0, {128, 4096, 1, 255}, false},
      {4, kSample32, 2, 44100.0, {4096, 17, 3000, 1}, false},
      {5, kSample64, 2, 48000.0, {333, 4096, 1, 64}, true},
      {6, kSample32, 1, 48000.0, {4096, 100, 1, 2048}, false},
      {7, kSample64, 1, 88200.0, {777, 1, 4096, 9}, false},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(::testing::Message() << "material " << s.material);
    if (s.sampleSize == kSample64) {
      runScenario<double>(s);
    } else {
      runScenario<float>(s);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace plomir::test
