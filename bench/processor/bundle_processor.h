/*
 * Loads the VST 3 module through its exported functions, brings its processor to the running state
 * and supplies the buffers and change lists for a process call. A benchmark checks that audio is
 * set, points a StereoBlock's input changes at a Changes list or at null, empties the meters list
 * and calls process in its loop. Parameter values travel in through one Changes list, and what the
 * processor reports comes back through another. After the loop, reportPerFrame turns the iteration
 * count into time per frame.
 */
#pragma once

// The built VST 3 bundle's processor as the benchmarks drive it, with the
// parameter change lists they hand it and their per-frame report.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <vector>

#include "module/class_ids.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace plomir::bench {

using namespace Steinberg;
using namespace Steinberg::Vst;

// One length for the buffers, the processing setup and the per-frame figure, so these agree.
constexpr int32 kBlock = 512;

// Repeatable from run to run: a sine of amplitude 0.3 plus noise within 0.1, so samples stay
// inside about 0.4. The generator relies on unsigned wraparound. Its top 24 bits, divided by 2^23
// less 1, fall in [-1, 1): the first step gives 1015568748, shifted 3967065, hence about -0.053 at
// i = 0.
inline std::vector<float> testInput() {
  std::vector<float> in(kBlock);
  uint32_t noise = 1;
  for (int32 i = 0; i < kBlock; ++i) {
    noise = noise * 1664525u + 1013904223u;
    in[static_cast<size_t>(i)] =
        static_cast<float>(0.3 * std::sin(0.02 * i) + 0.1 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
  }
  return in;
}

// Holds up to four points in the order they were added, without sorting by offset. The reference
// count is a constant 1 because the enclosing list owns the storage, so release frees nothing.
struct Queue : IParamValueQueue {
  ParamID id = 0;
  int32 count = 0;
  int32 offsets[4] = {};
  double values[4] = {};
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return count; }
  tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override {
    if (index < 0 || index >= count) return kResultFalse;
    offset = offsets[index];
    value = values[index];
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override {
    // A fifth point is refused and index is left as it was.
    if (count == 4) return kResultFalse;
    offsets[count] = offset;
    values[count] = value;
    index = count++;
    return kResultOk;
  }
};

// The first count queues are the live ones. Returned pointers lead into this object, so they must
// not outlive it.
struct Changes : IParameterChanges {
  Queue queues[24];
  int32 count = 0;
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  int32 PLUGIN_API getParameterCount() override { return count; }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
    return index >= 0 && index < count ? &queues[index] : nullptr;
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
    // An id already listed gets its existing queue back, so further points join the earlier ones.
    for (int32 k = 0; k < count; ++k)
      if (queues[k].id == id) {
        index = k;
        return &queues[k];
      }
    if (count == 24) return nullptr;
    // Setting count to 0 empties the list but leaves old points in the queues. Without this reset,
    // a reused slot taking one point per block would refuse points from the fifth block on.
    queues[count] = Queue{};
    queues[count].id = id;
    index = count;
    return &queues[count++];
  }
};

struct HostContext : FUnknown {
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
};

// The processor of the built bundle, started at 48 kHz, stereo, 32-bit
// unless told otherwise.
class BundleProcessor {
 public:
  // A failure to load, enter the module or create the component returns early with audio still
  // null, which callers test before use.
  explicit BundleProcessor(int32 sampleSize = kSample32, SpeakerArrangement arrangement = SpeakerArr::kStereo) {
    library_ = dlopen(PLOMIR_BUNDLE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library_) return;
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library_, "GetPluginFactory"));
    if (!entry || !getFactory || !entry(library_)) return;
    IPluginFactory* factory = getFactory();
    void* obj = nullptr;
    factory->createInstance(plomir::kProcessorClassId, IComponent_iid, &obj);
    factory->release();
    component_ = static_cast<IComponent*>(obj);
    if (!component_) return;
    // A second interface with its own reference, which is why the destructor releases both audio
    // and component_.
    component_->queryInterface(IAudioProcessor_iid, &obj);
    audio = static_cast<IAudioProcessor*>(obj);
    component_->initialize(&context_);
    SpeakerArrangement in = arrangement;
    SpeakerArrangement out = arrangement;
    // Buses and setup are settled while the component is inactive; activation and then processing
    // follow.
    audio->setBusArrangements(&in, 1, &out, 1);
    component_->activateBus(kAudio, kInput, 0, true);
    component_->activateBus(kAudio, kOutput, 0, true);
    ProcessSetup setup{kRealtime, sampleSize, kBlock, 48000.0};
    audio->setupProcessing(setup);
    component_->setActive(true);
    audio->setProcessing(true);
  }
  // Undoes the start in reverse. The library is closed last, since the code behind terminate and
  // release lives in it.
  ~BundleProcessor() {
    if (audio) {
      audio->setProcessing(false);
      component_->setActive(false);
      audio->release();
    }
    if (component_) {
      component_->terminate();
      component_->release();
    }
    if (library_) {
      auto leave = reinterpret_cast<bool (*)()>(dlsym(library_, "ModuleExit"));
      if (leave) leave();
      dlclose(library_);
    }
  }
  IAudioProcessor* audio = nullptr;

 private:
  void* library_ = nullptr;
  HostContext context_;
  IComponent* component_ = nullptr;
};

// One 32-bit stereo block of the test input with its buses, the meters'
// list as output changes and no input changes.
struct StereoBlock {
  // The arrays must be declared before the pointers below, which are initialized from their data.
  std::vector<float> in[2] = {testInput(), testInput()};
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  float* inPtr[2] = {in[0].data(), in[1].data()};
  float* outPtr[2] = {out[0].data(), out[1].data()};
  AudioBusBuffers inBus;
  AudioBusBuffers outBus;
  Changes meters;
  ProcessData data;

  StereoBlock() {
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inPtr;
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outPtr;
    data.numSamples = kBlock;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.outputParameterChanges = &meters;
  }
  // A copy's pointers would still lead into the original's buffers, so copying is ruled out.
  StereoBlock(const StereoBlock&) = delete;
  StereoBlock& operator=(const StereoBlock&) = delete;
};

inline void reportPerFrame(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kBlock);
  // The inverted rate is seconds per frame: 1000 iterations make 512000 frames, and over 0.01 s
  // that gives about 19.5 ns. Call it after the loop, when the iteration count is final.
  state.counters["frame_time"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace plomir::bench
