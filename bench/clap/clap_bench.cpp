// The cost of a CLAP process call against the VST 3's on the same work, in
// the same run: both modules of this build loaded as hosts load them, stereo
// 32-bit blocks of 512 frames at 48 kHz, without changes and with a value for
// each of the twenty parameters at the block's first frame (one point per
// queue, one event per parameter), the meters reported back. Each benchmark
// reports its frame_time; compare them as ratios.

#include <benchmark/benchmark.h>

#include <vector>

#include "module/class_ids.h"
#include "params/param_table.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/clap/clap_host.h"
#include "tests/processor/host_doubles.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using plomir::test::ClapBlock;
using plomir::test::HostDouble;
using plomir::test::ModuleLibrary;
using plomir::test::ParamChanges;

constexpr int32 kBlock = 512;

std::vector<float> testInput() {
  std::vector<float> in(kBlock);
  uint32_t noise = 1;
  for (float& x : in) {
    noise = noise * 1664525u + 1013904223u;
    x = static_cast<float>(0.4 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0));
  }
  return in;
}

// The values of block parity b, normalized and in CLAP's domain.
double normalizedValue(uint32_t id, int b) {
  const int32_t steps = plomir::kParamTable[id].stepCount;
  if (steps > 0) return (id == plomir::kParamMaterialPreset ? 0.0 : b % 2) / (steps > 1 ? double(steps) : 1.0);
  return b % 2 == 0 ? 0.35 : 0.65;
}

double clapValue(uint32_t id, int b) {
  const int32_t steps = plomir::kParamTable[id].stepCount;
  return steps > 0 ? normalizedValue(id, b) * steps : normalizedValue(id, b);
}

void reportPerFrame(benchmark::State& state) {
  state.counters["frame_time"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Vst3Process(benchmark::State& state, bool changes) {
  ModuleLibrary library(PLOMIR_BUNDLE_PATH);
  if (!library.loaded() || !library.enter()) return state.SkipWithError("the VST 3 bundle could not be loaded");
  IPluginFactory* factory = library.createFactory();
  void* obj = nullptr;
  factory->createInstance(plomir::kProcessorClassId, IComponent_iid, &obj);
  auto* component = static_cast<IComponent*>(obj);
  component->queryInterface(IAudioProcessor_iid, &obj);
  auto* audio = static_cast<IAudioProcessor*>(obj);
  plomir::test::HostContext context;
  component->initialize(&context);
  SpeakerArrangement in = SpeakerArr::kStereo, out = SpeakerArr::kStereo;
  audio->setBusArrangements(&in, 1, &out, 1);
  ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
  audio->setupProcessing(setup);
  component->setActive(true);
  audio->setProcessing(true);

  const std::vector<float> input = testInput();
  std::vector<float> inCh[2] = {input, input};
  std::vector<float> outCh[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  float* inPtr[2] = {inCh[0].data(), inCh[1].data()};
  float* outPtr[2] = {outCh[0].data(), outCh[1].data()};
  AudioBusBuffers inBus{};
  inBus.numChannels = 2;
  inBus.channelBuffers32 = inPtr;
  AudioBusBuffers outBus{};
  outBus.numChannels = 2;
  outBus.channelBuffers32 = outPtr;
  ParamChanges lists[2];
  for (int b = 0; b < 2; ++b)
    for (uint32_t id = 0; id < 20; ++id) lists[b].add(id, {{0, normalizedValue(id, b)}});
  ParamChanges meters;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = kBlock;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.outputParameterChanges = &meters;
  int b = 0;
  for (auto _ : state) {
    data.inputParameterChanges = changes ? &lists[b++ % 2] : nullptr;
    meters.clear();
    audio->process(data);
    benchmark::DoNotOptimize(outCh[0].data());
  }
  reportPerFrame(state);
  audio->setProcessing(false);
  component->setActive(false);
  audio->release();
  component->terminate();
  component->release();
  factory->release();
  library.exit();
}

void ClapProcess(benchmark::State& state, bool changes) {
  ModuleLibrary library(PLOMIR_CLAP_PATH);
  const auto* entry = static_cast<const plomir::clap::PluginEntry*>(library.symbol("clap_entry"));
  if (!entry || !entry->init(PLOMIR_CLAP_PATH)) return state.SkipWithError("PLOMIR.clap could not be loaded");
  const auto* factory = static_cast<const plomir::clap::PluginFactory*>(entry->getFactory(plomir::clap::kPluginFactoryId));
  HostDouble host;
  const plomir::clap::Plugin* p = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
  p->init(p);
  p->activate(p, 48000.0, 1, kBlock);
  p->startProcessing(p);

  ClapBlock<float> block(kBlock);
  block.in[0] = testInput();
  block.in[1] = block.in[0];
  block.inPtr[0] = block.in[0].data();
  block.inPtr[1] = block.in[1].data();
  plomir::test::InputList lists[2];
  for (int k = 0; k < 2; ++k)
    for (uint32_t id = 0; id < 20; ++id) lists[k].events.push_back(plomir::test::valueEvent(0, id, clapValue(id, k)));
  plomir::test::InputList none;
  block.outEvents.events.reserve(64);
  int b = 0;
  for (auto _ : state) {
    block.process.inEvents = changes ? &lists[b++ % 2].list : &none.list;
    block.outEvents.events.clear();
    p->process(p, &block.process);
    benchmark::DoNotOptimize(block.out[0].data());
  }
  reportPerFrame(state);
  p->stopProcessing(p);
  p->deactivate(p);
  p->destroy(p);
  entry->deinit();
}

void Vst3Block(benchmark::State& state) { Vst3Process(state, false); }
void ClapBlockCall(benchmark::State& state) { ClapProcess(state, false); }
void Vst3BlockWithChanges(benchmark::State& state) { Vst3Process(state, true); }
void ClapBlockWithChanges(benchmark::State& state) { ClapProcess(state, true); }

}  // namespace

BENCHMARK(Vst3Block)->MinTime(1.0);
BENCHMARK(ClapBlockCall)->MinTime(1.0);
BENCHMARK(Vst3BlockWithChanges)->MinTime(1.0);
BENCHMARK(ClapBlockWithChanges)->MinTime(1.0);

BENCHMARK_MAIN();
