/*
 * Builds planar audio blocks and stored states, and takes one processor instance from the module's
 * factory through its life cycle. SetUp creates the instance without initializing it, so a test
 * can try calls in that early state before start brings it to processing. States go in and out as
 * serialized chunks through a memory stream, and runBlock feeds parameter changes through one
 * process call. TearDown then checks that every reference has been given back.
 */
#pragma once

// A test host around the built bundle's processor: creates it through the
// module's factory and drives it the way a host does.

#include <gtest/gtest.h>

#include <vector>

#include "module/class_ids.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/module/loaded_module.h"
#include "tests/processor/host_doubles.h"

namespace plomir::test {

// Input and output buffers of one block, 32- or 64-bit.
template <typename Sample>
struct AudioBlock {
  // The bus structs point at the pointer arrays below, and data points at the buses, so a block
  // must be used where it was built: a copy would still refer to the original's members.
  std::vector<Sample> in[2];
  std::vector<Sample> out[2];
  Sample* inPtr[2] = {nullptr, nullptr};
  Sample* outPtr[2] = {nullptr, nullptr};
  Steinberg::Vst::AudioBusBuffers inBus;
  Steinberg::Vst::AudioBusBuffers outBus;
  Steinberg::Vst::ProcessData data;

  explicit AudioBlock(Steinberg::int32 frames, Steinberg::int32 inChannels = 2, Steinberg::int32 outChannels = 2) {
    // Both channels get storage even when a bus is mono; numChannels alone tells the processor how
    // many it may use.
    for (int ch = 0; ch < 2; ++ch) {
      in[ch].assign(static_cast<size_t>(frames), Sample(0));
      out[ch].assign(static_cast<size_t>(frames), Sample(-7));  // anything the plug-in does not write shows
      inPtr[ch] = in[ch].data();
      outPtr[ch] = out[ch].data();
    }
    inBus.numChannels = inChannels;
    outBus.numChannels = outChannels;
    // Decided at compile time, since the pointer arrays have the type of just one of the two
    // channelBuffers fields and the other assignment would not compile.
    if constexpr (sizeof(Sample) == 8) {
      inBus.channelBuffers64 = inPtr;
      outBus.channelBuffers64 = outPtr;
      data.symbolicSampleSize = Steinberg::Vst::kSample64;
    } else {
      inBus.channelBuffers32 = inPtr;
      outBus.channelBuffers32 = outPtr;
      data.symbolicSampleSize = Steinberg::Vst::kSample32;
    }
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
  }
};

inline StateValues defaultState() {
  // Values from id 20 up stay 0, as the preset table supplies just the first 20 here.
  StateValues s{};
  for (int id = 0; id < 20; ++id) s.values[id] = kMaterialPresets[0].values[id];
  return s;
}

// Bend 0.5, Mix 1, Output at 0 dB and everything else at 0: the setting whose
// first output samples are known exactly.
inline StateValues bareState() {
  StateValues s{};
  s.values[kParamBend] = 0.5;
  s.values[kParamMix] = 1.0;
  s.values[kParamOutput] = 0.75;
  return s;
}

inline void writeChunk(MemoryStream& stream, const StateValues& values) {
  stream.bytes.clear();
  stream.rewind();
  ASSERT_TRUE(writeStateChunk(&stream, values));
  // Writing leaves the position at the end, so a reader needs it back at the start.
  stream.rewind();
}

class ProcessorHost : public LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(kProcessorClassId, Steinberg::Vst::IComponent_iid, &out), Steinberg::kResultOk);
    component = static_cast<Steinberg::Vst::IComponent*>(out);
    // The query adds a second reference to the same object, which TearDown gives back separately.
    ASSERT_EQ(component->queryInterface(Steinberg::Vst::IAudioProcessor_iid, &out), Steinberg::kResultOk);
    audio = static_cast<Steinberg::Vst::IAudioProcessor*>(out);
  }

  void TearDown() override {
    // This goes first, so that the component's release below is the last one and returns 0.
    if (audio) audio->release();
    if (component) {
      component->terminate();
      EXPECT_EQ(component->release(), 0u);
    }
    EXPECT_EQ(context.refs, 1);
    LoadedModule::TearDown();
  }

  static Steinberg::Vst::ProcessSetup makeSetup(double rate = 48000.0, Steinberg::int32 block = 512,
                                                Steinberg::int32 size = Steinberg::Vst::kSample32,
                                                Steinberg::int32 mode = Steinberg::Vst::kRealtime) {
    Steinberg::Vst::ProcessSetup setup{};
    setup.processMode = mode;
    setup.symbolicSampleSize = size;
    setup.maxSamplesPerBlock = block;
    setup.sampleRate = rate;
    return setup;
  }

  // initialize, buses, setup, active, processing: a host's start sequence.
  void start(Steinberg::int32 size = Steinberg::Vst::kSample32,
             Steinberg::Vst::SpeakerArrangement arrangement = Steinberg::Vst::SpeakerArr::kStereo,
             Steinberg::int32 block = 512, double rate = 48000.0) {
    // A failed assertion leaves only this function, so a caller that depends on a started
    // processor has to check for fatal failures itself.
    ASSERT_EQ(component->initialize(&context), Steinberg::kResultOk);
    Steinberg::Vst::SpeakerArrangement in = arrangement;
    Steinberg::Vst::SpeakerArrangement out = arrangement;
    ASSERT_EQ(audio->setBusArrangements(&in, 1, &out, 1), Steinberg::kResultOk);
    ASSERT_EQ(component->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true), Steinberg::kResultOk);
    ASSERT_EQ(component->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true), Steinberg::kResultOk);
    Steinberg::Vst::ProcessSetup setup = makeSetup(rate, block, size);
    ASSERT_EQ(audio->setupProcessing(setup), Steinberg::kResultOk);
    ASSERT_EQ(component->setActive(true), Steinberg::kResultOk);
    ASSERT_EQ(audio->setProcessing(true), Steinberg::kResultOk);
  }

  StateValues savedState() {
    MemoryStream stream;
    StateValues values{};
    // ASSERT macros need a void function, so failures here are recorded and the values are still
    // returned.
    EXPECT_EQ(component->getState(&stream), Steinberg::kResultOk);
    EXPECT_EQ(stream.bytes.size(), 260u);
    EXPECT_TRUE(readStateChunk(&stream, values));
    return values;
  }

  void loadState(const StateValues& values) {
    MemoryStream stream;
    writeChunk(stream, values);
    ASSERT_EQ(component->setState(&stream), Steinberg::kResultOk);
  }

  // A block of silence carrying the given changes.
  Steinberg::tresult runBlock(Steinberg::int32 frames, ParamChanges* changes, ParamChanges* outChanges = nullptr) {
    // The buffers end with this call, so a caller sees just the result and outChanges, not the
    // rendered samples.
    AudioBlock<float> block(frames);
    block.data.inputParameterChanges = changes;
    block.data.outputParameterChanges = outChanges;
    return audio->process(block.data);
  }

  HostContext context;
  // Null until SetUp succeeds, which lets TearDown run after a failed SetUp.
  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IAudioProcessor* audio = nullptr;
};

}  // namespace plomir::test
