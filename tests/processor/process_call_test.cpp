#include <cmath>
#include <limits>

#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ProcessCallTest : public ProcessorHost {
 protected:
  // The target of parameter id after the first `frames` frames of a block
  // carrying the changes that fill() adds: each trial starts from the default
  // state, so frame i of one long block is observed through a block of i + 1.
  template <typename Fill>
  std::vector<double> targetPerFrame(uint32_t id, int32 frames, Fill fill) {
    std::vector<double> seen;
    // Reading n frames costs n blocks of growing length: 10 frames take blocks of 1 to 10, and the
    // last target of block i + 1 is the value at frame i.
    for (int32 n = 1; n <= frames; ++n) {
      // The trial before left its targets moved; without the reload a ramp would start from there
      // and not from the default.
      loadState(defaultState());
      ParamChanges changes;
      fill(changes);
      EXPECT_EQ(runBlock(n, &changes), kResultOk);
      seen.push_back(savedState().values[id]);
    }
    return seen;
  }
};

void expectValues(const std::vector<double>& actual, const std::vector<double>& expected) {
  // Stops the helper before the loop could index past the shorter vector. The small tolerance
  // below absorbs the rounding of the ramp arithmetic.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "frame " << i;
}

TEST_F(ProcessCallTest, RampsTowardEachPoint) {
  start();
  const auto bend = targetPerFrame(kParamBend, 10, [](ParamChanges& c) { c.add(kParamBend, {{3, 0.9}, {7, 0.1}}); });
  // The ramp starts one sample before the block at 0.58, so it takes four steps of 0.08 to reach
  // 0.9 at frame 3, then four of -0.2 down to 0.1 at frame 7. Behind the last point the value
  // holds.
  expectValues(bend, {0.66, 0.74, 0.82, 0.9, 0.7, 0.5, 0.3, 0.1, 0.1, 0.1});
}

TEST_F(ProcessCallTest, PointsAtOneOffsetApplyInOrder) {
  start();
  const auto mix =
      targetPerFrame(kParamMix, 7, [](ParamChanges& c) { c.add(kParamMix, {{0, 0.3}, {0, 0.5}, {5, 0.2}}); });
  // Of the two points at frame 0 the later one wins, so the ramp leaves from 0.5 and falls by 0.06
  // a frame to 0.2 at frame 5.
  expectValues(mix, {0.5, 0.44, 0.38, 0.32, 0.26, 0.2, 0.2});
}

TEST_F(ProcessCallTest, SwitchesJumpAtTheirPoints) {
  start();
  const auto hold =
      targetPerFrame(kParamHoldShape, 8, [](ParamChanges& c) { c.add(kParamHoldShape, {{5, 1.0}, {6, 0.0}}); });
  // No ramp toward a switch point: the value stays 0 up to frame 4, is 1 at frame 5 and 0 again
  // from frame 6.
  expectValues(hold, {0, 0, 0, 0, 0, 1, 0, 0});
  // The recall is observed through Force, which the preset brings along: 0.42 from the default,
  // then 0.26 from row 6 (6/7 of the range) at the preset's own frame, again without a ramp.
  const auto preset = targetPerFrame(kParamForce, 4, [](ParamChanges& c) {
    c.add(kParamMaterialPreset, {{2, 6.0 / 7.0}});
  });
  expectValues(preset, {0.42, 0.42, 0.26, 0.26});
}

TEST_F(ProcessCallTest, OutOfRangePointsAreClamped) {
  start();
  const auto bend = targetPerFrame(kParamBend, 3, [](ParamChanges& c) {
    c.add(kParamBend, {{0, -3.0}, {2, 7.0}});
  });
  expectValues(bend, {0.0, 0.5, 1.0});
}

// The preset recall of a frame goes first, so the other changes at that frame
// override what the preset brings; only the first preset queue moves.
TEST_F(ProcessCallTest, PresetGoesFirst) {
  start();
  loadState(defaultState());
  ParamChanges changes;
  changes.add(kParamBend, {{0, 0.1}});
  changes.add(kParamRepairNow, {{0, 1.0}});
  // Added third on purpose: the place in the list must not decide, or the recall would overwrite
  // the Bend and Repair Now values queued before it.
  changes.add(kParamMaterialPreset, {{0, 4.0 / 7.0}});
  changes.add(kParamHoldShape, {{0, 1.0}});
  changes.add(kParamMix, {{0, 0.9}});
  ASSERT_EQ(runBlock(1, &changes), kResultOk);
  StateValues s = savedState();
  EXPECT_EQ(s.values[kParamBend], 0.1);
  EXPECT_EQ(s.values[kParamRepairNow], 1.0);
  EXPECT_EQ(s.values[kParamHoldShape], 1.0);
  EXPECT_EQ(s.values[kParamMix], 0.9);
  EXPECT_EQ(s.values[kParamMaterialPreset], 4.0 / 7.0);
  EXPECT_EQ(s.values[kParamForce], kMaterialPresets[4].values[kParamForce]);
  EXPECT_EQ(s.values[kParamOutput], 0.75);  // a preset keeps Output

  loadState(defaultState());
  ParamChanges twoPresets;
  twoPresets.add(kParamBend, {{0, 0.1}});
  twoPresets.add(kParamMaterialPreset, {{0, 4.0 / 7.0}});
  // Stays in list order behind Bend. The sequence is therefore preset 4, Bend 0.1, preset 1, and
  // the Bend that remains is the one from row 1, not 0.1.
  twoPresets.add(kParamMaterialPreset, {{0, 1.0 / 7.0}});
  ASSERT_EQ(runBlock(1, &twoPresets), kResultOk);
  s = savedState();
  EXPECT_EQ(s.values[kParamMaterialPreset], 1.0 / 7.0);
  EXPECT_EQ(s.values[kParamBend], kMaterialPresets[1].values[kParamBend]);
}

TEST_F(ProcessCallTest, AtMostFortyQueuesAreUsed) {
  start();
  struct Case {
    int bendQueues;
    bool withIgnored;  // a null queue, an unknown id and an empty queue take no place
    double mix;
  };
  // With 40 Bend queues Mix is the 41st and is dropped, keeping its default 0.62. With 39 it is
  // the 40th and is used, even when three ignored entries stand before it.
  for (const Case& c : {Case{40, false, 0.62}, Case{39, true, 0.9}, Case{39, false, 0.9}}) {
    loadState(defaultState());
    ParamChanges changes;
    for (int k = 0; k < c.bendQueues; ++k) changes.add(kParamBend, {{0, 0.2}});
    if (c.withIgnored) {
      changes.addNull();
      changes.add(25, {{0, 0.5}});
      changes.add(kParamForce, {});
    }
    changes.add(kParamMix, {{0, 0.9}});
    ASSERT_EQ(runBlock(4, &changes), kResultOk);
    const StateValues s = savedState();
    EXPECT_EQ(s.values[kParamMix], c.mix) << c.bendQueues;
    EXPECT_EQ(s.values[kParamBend], 0.2);
    EXPECT_EQ(s.values[kParamForce], 0.42);
  }
}

TEST_F(ProcessCallTest, FailedPointsEndTheirQueue) {
  start();
  loadState(defaultState());
  ParamChanges changes;
  changes.add(kParamBend, {{0, 0.2}, {2, 0.4}}).failFrom = 0;   // first point unreadable: ignored
  changes.add(kParamMix, {{0, 0.2}, {2, 0.4}}).failFrom = 1;    // stops after its first point
  ASSERT_EQ(runBlock(4, &changes), kResultOk);
  const StateValues s = savedState();
  // Bend keeps its default because no point could be read. Mix reaches 0.2 at frame 0 and holds
  // it, since the ramp to 0.4 at frame 2 is never learned of.
  EXPECT_EQ(s.values[kParamBend], 0.58);
  EXPECT_EQ(s.values[kParamMix], 0.2);
}

// Offsets are the host's int32 values, anywhere: a ramp toward or from a
// point far outside the block follows the same straight line as any other,
// computed without overflow (sample -1 to 0x7FFFFFFF spans 2^31 frames).
TEST_F(ProcessCallTest, OffsetsFarOutsideTheBlock) {
  start();
  constexpr int32 kFar = std::numeric_limits<int32>::max();
  constexpr int32 kFarBack = std::numeric_limits<int32>::min();
  struct Case {
    ParamId id;
    std::vector<Point> points;
    int32 frames;
    double expected;
  };
  // Ramps without an earlier point start at sample -1, so a block of 10 frames ends 10 steps
  // along. In the third case the last sample is 3, which lies 3 + 2147483648 = 2147483651 frames
  // after the first point, out of 4294967295 between the two. The switch took its jump before the
  // block and never reaches the second point.
  const Case cases[] = {
      {kParamBend, {{kFar, 0.9}}, 10, 0.58 + (0.9 - 0.58) * (10.0 / 2147483648.0)},
      {kParamMix, {{kFar, 0.9}}, 3, 0.62 + (0.9 - 0.62) * (3.0 / 2147483648.0)},
      {kParamMix, {{kFarBack, 0.2}, {kFar, 0.8}}, 4, 0.2 + (0.8 - 0.2) * (2147483651.0 / 4294967295.0)},
      {kParamBend, {{kFarBack, 0.2}, {-1, 0.4}, {kFar, 0.6}}, 2, 0.4 + (0.6 - 0.4) * (2.0 / 2147483648.0)},
      {kParamHoldShape, {{kFarBack, 1.0}, {kFar, 0.0}}, 5, 1.0},
  };
  for (const Case& c : cases) {
    loadState(defaultState());
    ParamChanges changes;
    changes.add(c.id, c.points);
    ASSERT_EQ(runBlock(c.frames, &changes), kResultOk);
    // Compared exactly, so the processor has to round as the expressions above do: start plus
    // difference times fraction. Rearranging that formula can fail this test in the last bit.
    EXPECT_EQ(savedState().values[c.id], c.expected) << c.id << " over " << c.frames;
  }
}

// A host that reports far more queues than it hands out (null behind the
// count) is walked no further than 4096 queues, with and without an engine;
// the queues a real host sends are still applied.
TEST_F(ProcessCallTest, QueueCountThatLiesIsBounded) {
  struct LyingChanges : ParamChanges {
    int32 dataCalls = 0;
    int32 PLUGIN_API getParameterCount() override { return std::numeric_limits<int32>::max(); }
    // Has to be overridden as well: the base version checks the index against getParameterCount,
    // which now claims the largest int32, and would read past the real queues.
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
      ++dataCalls;
      if (index < 0 || index >= static_cast<int32>(queues.size())) return nullptr;
      return queues[static_cast<size_t>(index)];
    }
  };
  ASSERT_EQ(component->initialize(&context), kResultOk);
  LyingChanges beforeSetup;
  beforeSetup.add(kParamMix, {{0, 0.3}});
  ASSERT_EQ(runBlock(0, &beforeSetup), kResultOk);
  EXPECT_EQ(beforeSetup.dataCalls, 2 * 4096);  // two passes, presets first
  EXPECT_EQ(savedState().values[kParamMix], 0.3);
  ASSERT_EQ(component->terminate(), kResultOk);

  start();
  // A flush and a real block both walk the list once when an engine exists, hence 4096 calls and
  // not the 8192 counted above.
  for (int32 frames : {0, 16}) {
    LyingChanges changes;
    changes.add(kParamBend, {{0, 0.25}});
    ASSERT_EQ(runBlock(frames, &changes), kResultOk);
    EXPECT_EQ(changes.dataCalls, 4096) << frames;
    EXPECT_EQ(savedState().values[kParamBend], 0.25) << frames;
  }
}

TEST_F(ProcessCallTest, FlushWithEngineAppliesLastPoints) {
  start();
  loadState(defaultState());
  ParamChanges changes;
  // Offsets mean nothing in a flush; the last point of each queue is its value. Bend ends at 0.3
  // even though the preset is queued after it, because the recall is applied first.
  changes.add(kParamBend, {{0, 0.2}, {5, 0.3}});
  changes.add(kParamMaterialPreset, {{0, 0.0}, {3, 2.0 / 7.0}});
  changes.add(kParamMix, {{1, 0.9}});
  ParamChanges meters;
  AudioBlock<float> block(4);
  block.data.numSamples = 0;
  block.data.inputParameterChanges = &changes;
  block.data.outputParameterChanges = &meters;
  ASSERT_EQ(audio->process(block.data), kResultOk);
  const StateValues s = savedState();
  EXPECT_EQ(s.values[kParamBend], 0.3);
  EXPECT_EQ(s.values[kParamMix], 0.9);
  EXPECT_EQ(s.values[kParamMaterialPreset], 2.0 / 7.0);
  EXPECT_EQ(s.values[kParamForce], kMaterialPresets[2].values[kParamForce]);
  // A block without samples has no last sample to put a meter point on.
  EXPECT_EQ(meters.getParameterCount(), 0);
  // Output buffers hold -7 until the processor writes to them, so the marker shows whether it did.
  EXPECT_EQ(block.out[0][0], -7.0f);  // no audio touched
}

// Before any setup a host may still flush parameter changes; they are kept
// and the engine created later starts from them.
TEST_F(ProcessCallTest, FlushWithoutEngine) {
  ASSERT_EQ(component->initialize(&context), kResultOk);
  StateValues shaped = defaultState();
  shaped.values[20] = 0.5;
  loadState(shaped);
  ParamChanges changes;
  changes.add(kParamBend, {{0, 0.2}, {9, 1.5}});
  changes.add(kParamMaterialPreset, {{0, 5.0 / 7.0}});
  changes.add(kParamMix, {{0, 0.4}, {1, std::numeric_limits<double>::quiet_NaN()}});
  changes.add(kParamHoldShape, {{0, 0.7}});
  changes.add(25, {{0, 1.0}});
  changes.addNull();
  AudioBlock<float> block(4);
  block.data.numSamples = 0;
  block.data.inputParameterChanges = &changes;
  ASSERT_EQ(audio->process(block.data), kResultOk);
  StateValues s = savedState();
  EXPECT_EQ(s.values[kParamBend], 1.0);                           // after the preset, snapped
  EXPECT_EQ(s.values[kParamMix], 0.62);                           // last point not finite: skipped
  EXPECT_EQ(s.values[kParamHoldShape], 1.0);
  EXPECT_EQ(s.values[kParamMaterialPreset], 5.0 / 7.0);
  EXPECT_EQ(s.values[kParamForce], kMaterialPresets[5].values[kParamForce]);
  EXPECT_EQ(s.values[20], 0.0);  // the pick repairs the shape, as in the engine

  block.data.inputParameterChanges = nullptr;
  EXPECT_EQ(audio->process(block.data), kResultOk);

  ASSERT_EQ(component->setActive(true), kResultOk);
  ASSERT_EQ(runBlock(0, nullptr), kResultOk);
  s = savedState();
  EXPECT_EQ(s.values[kParamBend], 1.0);
  EXPECT_EQ(s.values[kParamMaterialPreset], 5.0 / 7.0);
}

TEST_F(ProcessCallTest, ValidationOrder) {
  struct Case {
    const char* what;
    void (*change)(ProcessData&, AudioBlock<float>&);
    tresult result;
  };
  const Case cases[] = {
      {"negative samples", [](ProcessData& d, AudioBlock<float>&) { d.numSamples = -1; }, kInvalidArgument},
      {"negative inputs", [](ProcessData& d, AudioBlock<float>&) { d.numInputs = -1; }, kInvalidArgument},
      {"negative outputs", [](ProcessData& d, AudioBlock<float>&) { d.numOutputs = -1; }, kInvalidArgument},
      {"two inputs", [](ProcessData& d, AudioBlock<float>&) { d.numInputs = 2; }, kInvalidArgument},
      {"two outputs", [](ProcessData& d, AudioBlock<float>&) { d.numOutputs = 2; }, kInvalidArgument},
      {"sample size 2", [](ProcessData& d, AudioBlock<float>&) { d.symbolicSampleSize = 2; }, kInvalidArgument},
      {"more than set up", [](ProcessData& d, AudioBlock<float>&) { d.numSamples = 65; }, kInvalidArgument},
      {"other sample size",
       [](ProcessData& d, AudioBlock<float>&) { d.symbolicSampleSize = kSample64; }, kInvalidArgument},
      {"three output channels", [](ProcessData&, AudioBlock<float>& b) { b.outBus.numChannels = 3; },
       kInvalidArgument},
      {"negative output channels", [](ProcessData&, AudioBlock<float>& b) { b.outBus.numChannels = -1; },
       kInvalidArgument},
      {"three input channels", [](ProcessData&, AudioBlock<float>& b) { b.inBus.numChannels = 3; },
       kInvalidArgument},
      {"no output bus", [](ProcessData& d, AudioBlock<float>&) { d.numOutputs = 0; }, kResultOk},
      {"null outputs", [](ProcessData& d, AudioBlock<float>&) { d.outputs = nullptr; }, kResultOk},
      {"inputs null", [](ProcessData& d, AudioBlock<float>& b) {
         // With the bus array null, the three channels set on inBus are out of the processor's
         // reach, so there is nothing to refuse.
         d.inputs = nullptr;
         b.inBus.numChannels = 3;
       }, kResultOk},
      {"empty block of another size",
       [](ProcessData& d, AudioBlock<float>&) {
         // An empty block has no buffers to interpret, so the mismatch that is refused for 64
         // samples passes here.
         d.numSamples = 0;
         d.symbolicSampleSize = kSample64;
       },
       kResultOk},
  };
  start(kSample32, SpeakerArr::kStereo, 64);
  for (const Case& c : cases) {
    // Each case breaks a fresh block that is otherwise valid. The processor is shared by all
    // cases, so a refused call must leave it able to handle the next one.
    AudioBlock<float> block(64);
    block.in[0][0] = 0.5f;
    c.change(block.data, block);
    EXPECT_EQ(audio->process(block.data), c.result) << c.what;
    // The marker must survive a refusal and also an accepted call that has no output bus to write
    // to.
    if (c.result != kResultOk || block.data.outputs == nullptr || block.data.numOutputs == 0) {
      EXPECT_EQ(block.out[0][0], -7.0f) << c.what;  // nothing written
    }
  }
}

// Refused for its channel count after the pending state was taken over.
TEST_F(ProcessCallTest, ChannelRefusalStillTakesOverPendingState) {
  start();
  StateValues s = defaultState();
  s.values[kParamBend] = 0.11;
  loadState(s);
  AudioBlock<float> block(8);
  block.outBus.numChannels = 3;
  EXPECT_EQ(audio->process(block.data), kInvalidArgument);
  // The empty block must not lose what the refused one took over: Bend still reads 0.11 below.
  ASSERT_EQ(runBlock(0, nullptr), kResultOk);
  s = defaultState();
  s.values[kParamBend] = 0.5;
  MemoryStream stream;
  writeChunk(stream, s);
  EXPECT_EQ(savedState().values[kParamBend], 0.11);
}

TEST_F(ProcessCallTest, SilenceFlagsAndInactiveBuses) {
  start();
  auto run = [&](float left, uint64 inputSilence) {
    AudioBlock<float> block(64);
    for (float& v : block.in[0]) v = left;
    // Bit 0 stands for the left channel and bit 1 for the right, so 1 marks just the channel that
    // v was written to, and 3 means both are silent.
    block.inBus.silenceFlags = inputSilence;
    EXPECT_EQ(audio->process(block.data), kResultOk);
    return block;
  };
  // The silent cases have to run before any sound gets in, since an engine that is still ringing
  // would not report silence.
  EXPECT_EQ(run(0.0f, 0).outBus.silenceFlags, 3u);  // silence in, silence out
  // An inactive input bus is read as silence.
  ASSERT_EQ(component->activateBus(kAudio, kInput, 0, false), kResultOk);
  AudioBlock<float> inactiveIn = run(0.5f, 0);
  EXPECT_EQ(inactiveIn.outBus.silenceFlags, 3u);
  EXPECT_EQ(inactiveIn.out[0][63], 0.0f);
  ASSERT_EQ(component->activateBus(kAudio, kInput, 0, true), kResultOk);
  // So is a channel the host marks silent, whatever its buffer holds.
  EXPECT_EQ(run(0.5f, 1).outBus.silenceFlags, 3u);
  AudioBlock<float> sound = run(0.5f, 0);
  EXPECT_EQ(sound.outBus.silenceFlags, 0u);
  // Only the left input carries a signal, so sound on the right also shows that the engine feeds
  // both sides.
  EXPECT_NE(sound.out[1][63], 0.0f);
  // An inactive output bus gets zeros while the engine goes on ringing.
  ASSERT_EQ(component->activateBus(kAudio, kOutput, 0, false), kResultOk);
  AudioBlock<float> inactiveOut = run(0.5f, 0);
  EXPECT_EQ(inactiveOut.outBus.silenceFlags, 3u);
  for (int ch = 0; ch < 2; ++ch)
    for (float v : inactiveOut.out[ch]) ASSERT_EQ(v, 0.0f);
  ASSERT_EQ(component->activateBus(kAudio, kOutput, 0, true), kResultOk);
  // No input this time: whatever is heard was kept going inside the engine while its output bus
  // was off.
  AudioBlock<float> ringing = run(0.0f, 0);
  EXPECT_EQ(ringing.outBus.silenceFlags, 0u);
}

TEST_F(ProcessCallTest, MetersAtTheLastSample) {
  start();
  StateValues s = bareState();
  s.values[kParamHoldShape] = 1.0;  // keeps the shape where it was loaded
  for (int k = 0; k < 8; ++k) s.values[20 + k] = 0.25;
  s.values[28] = 0.4;
  loadState(s);
  ParamChanges meters;
  ASSERT_EQ(runBlock(10, nullptr, &meters), kResultOk);
  ASSERT_EQ(meters.getParameterCount(), 2);
  const ParamQueue* damage = meters.find(kParamDamage);
  const ParamQueue* strain = meters.find(kParamStrain);
  ASSERT_TRUE(damage && strain);
  // The order in which the processor adds its queues is part of what is checked, not just their
  // presence.
  EXPECT_EQ(meters.queues[0], damage);  // Damage first
  ASSERT_EQ(damage->points.size(), 1u);
  ASSERT_EQ(strain->points.size(), 1u);
  // Offset 9 is the last sample of a block of 10; the one-sample block below gives offset 0.
  EXPECT_EQ(damage->points[0].offset, 9);
  EXPECT_EQ(damage->points[0].value, 0.25);
  EXPECT_EQ(strain->points[0].offset, 9);
  // A loaded 0.4 shows as 0.7 and a bend at rest as 0.5, so the meter is centred on the middle of
  // its range.
  EXPECT_EQ(strain->points[0].value, 0.7);

  loadState(bareState());
  // Without this the old queues would be found again by id and the new points appended behind the
  // old ones, so points[0] would still be the last block's.
  meters.clear();
  ASSERT_EQ(runBlock(1, nullptr, &meters), kResultOk);
  ASSERT_NE(meters.find(kParamStrain), nullptr);
  EXPECT_EQ(meters.find(kParamStrain)->points[0].value, 0.5);  // bend at rest
  EXPECT_EQ(meters.find(kParamStrain)->points[0].offset, 0);

  // The host hands out no queue at all; the meters are then dropped and the block still succeeds.
  ParamChanges refusing;
  refusing.refuseAdd = true;
  EXPECT_EQ(runBlock(10, nullptr, &refusing), kResultOk);
}

// Mono: the one input channel feeds both sides of the engine and the one
// output channel carries the mean of both sides.
TEST_F(ProcessCallTest, MonoDownMix) {
  std::vector<double> input(256);
  // A sine at 0.4 for the first half, then at 0.08, so the comparison covers a loud and a quiet
  // stretch.
  for (size_t i = 0; i < input.size(); ++i) input[i] = 0.4 * std::sin(0.05 * double(i)) * (i < 128 ? 1.0 : 0.2);
  const StateValues s = defaultState();

  start(kSample64, SpeakerArr::kStereo, 256);
  loadState(s);
  AudioBlock<double> stereo(256);
  stereo.in[0] = input;
  stereo.in[1] = input;
  ASSERT_EQ(audio->process(stereo.data), kResultOk);
  // Taken down completely, so that no ringing reaches the mono run and the bus arrangement is
  // changed while the component is inactive.
  ASSERT_EQ(audio->setProcessing(false), kResultOk);
  ASSERT_EQ(component->setActive(false), kResultOk);
  ASSERT_EQ(component->terminate(), kResultOk);

  SpeakerArrangement mono = SpeakerArr::kMono;
  ASSERT_EQ(audio->setBusArrangements(&mono, 1, &mono, 1), kResultOk);
  start(kSample64, SpeakerArr::kMono, 256);
  loadState(s);
  AudioBlock<double> single(256, 1, 1);
  single.in[0] = input;
  // A value far outside the signal: if the processor read this channel, the exact comparison below
  // would fail.
  single.in[1].assign(256, 99.0);  // never read
  ASSERT_EQ(audio->process(single.data), kResultOk);
  double differs = 0.0;
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(single.out[0][i], (stereo.out[0][i] + stereo.out[1][i]) / 2.0) << i;
    // If both sides were equal, their mean could not be told from a copy of one side, so the test
    // needs them to differ somewhere.
    differs += std::fabs(stereo.out[0][i] - stereo.out[1][i]);
  }
  EXPECT_GT(differs, 0.0);  // the stereo image is not trivially symmetric
  EXPECT_EQ(single.out[1][0], -7.0);  // no second output channel written
}

template <typename Sample>
void checkImpulse(const AudioBlock<Sample>& block, double tolerance) {
  for (int ch = 0; ch < 2; ++ch) {
    // The impulse enters on the left alone, yet the same numbers are expected on both channels.
    EXPECT_NEAR(block.out[ch][0], 0.13, tolerance);
    EXPECT_NEAR(block.out[ch][1], -0.000325, tolerance);
    // Between the first two samples and number 150 the output stays below the size of sample 1;
    // then an arrival about 13 times that size has to sit exactly at 150.
    double before = 0.0;
    for (int i = 2; i < 150; ++i) before = std::fmax(before, std::fabs(double(block.out[ch][i])));
    EXPECT_LT(before, 0.000325);
    // The expected value is written to six decimals, so it gets half a unit of the last one as its
    // own tolerance, whatever the sample type.
    EXPECT_NEAR(block.out[ch][150], 0.004358, 5e-7);
  }
}

// The state is loaded before the setup, so the engine is tuned with it.
TEST_F(ProcessCallTest, ImpulseResponseOfTheBareSetting64) {
  loadState(bareState());
  start(kSample64, SpeakerArr::kStereo, 256);
  AudioBlock<double> block(256);
  block.in[0][0] = 0.5;
  ASSERT_EQ(audio->process(block.data), kResultOk);
  checkImpulse(block, 1e-15);
}

TEST_F(ProcessCallTest, ImpulseResponseOfTheBareSetting32) {
  loadState(bareState());
  start(kSample32, SpeakerArr::kStereo, 256);
  AudioBlock<float> block(256);
  block.in[0][0] = 0.5f;
  ASSERT_EQ(audio->process(block.data), kResultOk);
  // Compared exactly: the output has to be the very float that lies nearest to 0.13.
  EXPECT_EQ(block.out[0][0], 0.13f);
  EXPECT_EQ(block.out[1][1], -0.000325f);
  // Floats near 0.13 lie about 1.5e-8 apart, so rounding a correct result moves it by at most
  // 7.5e-9, which fits inside this tolerance.
  checkImpulse(block, 1e-8);
}

}  // namespace
}  // namespace plomir::test
