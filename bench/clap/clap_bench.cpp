// The cost of a CLAP process call against the VST 3's on the same work, in
// the same run: both modules of this build loaded as hosts load them, stereo
// 32-bit blocks of 512 frames of the same input at 48 kHz, without changes and
// with a value for each of the twenty parameters at the block's first frame
// (one point per queue, one event per parameter), the meters reported back.
// Each benchmark reports its frame_time; compare them as ratios.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/processor/bundle_processor.h"
#include "params/param_table.h"
#include "tests/clap/clap_host.h"

namespace {

using namespace plomir::bench;
using plomir::kParamTable;

// The value of parameter id in blocks of parity b, normalized; the switches
// alternate, the material stays.
double normalizedValue(uint32_t id, int b) {
  const int32_t steps = kParamTable[id].stepCount;
  if (steps == 0) return b % 2 == 0 ? 0.35 : 0.65;
  return id == plomir::kParamMaterialPreset ? 0.0 : double(b % 2);
}

void Vst3Process(benchmark::State& state, bool changes) {
  BundleProcessor bundle;
  if (!bundle.audio) return state.SkipWithError("the VST 3 bundle could not be loaded");
  StereoBlock block;
  Changes lists[2];
  for (int b = 0; b < 2; ++b) {
    for (uint32_t id = 0; id < 20; ++id) {
      int32 index = 0;
      lists[b].addParameterData(id, index)->addPoint(0, normalizedValue(id, b), index);
    }
  }
  int b = 0;
  for (auto _ : state) {
    block.data.inputParameterChanges = changes ? &lists[b++ % 2] : nullptr;
    block.meters.count = 0;
    bundle.audio->process(block.data);
    benchmark::DoNotOptimize(block.out[0].data());
  }
  reportPerFrame(state);
}

void ClapProcess(benchmark::State& state, bool changes) {
  plomir::test::ModuleLibrary library(PLOMIR_CLAP_PATH);
  const auto* entry = static_cast<const plomir::clap::PluginEntry*>(library.symbol("clap_entry"));
  if (!entry || !entry->init(PLOMIR_CLAP_PATH)) return state.SkipWithError("PLOMIR.clap could not be loaded");
  const auto* factory =
      static_cast<const plomir::clap::PluginFactory*>(entry->getFactory(plomir::clap::kPluginFactoryId));
  plomir::test::HostDouble host;
  const plomir::clap::Plugin* p = factory->createPlugin(factory, &host.host, "com.plomir-audio.plomir");
  p->init(p);
  p->activate(p, 48000.0, 1, kBlock);
  p->startProcessing(p);

  plomir::test::ClapBlock<float> block(kBlock);
  for (int ch = 0; ch < 2; ++ch) {
    block.in[ch] = testInput();
    block.inPtr[ch] = block.in[ch].data();
  }
  plomir::test::InputList lists[2];
  for (int b = 0; b < 2; ++b) {
    for (uint32_t id = 0; id < 20; ++id) {
      const int32_t steps = kParamTable[id].stepCount;
      const double v = normalizedValue(id, b) * (steps > 0 ? steps : 1);
      lists[b].events.push_back(plomir::test::valueEvent(0, id, v));
    }
  }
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
