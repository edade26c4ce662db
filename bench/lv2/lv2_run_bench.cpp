// The cost of one frame through the LV2 binary's run against the VST 3
// bundle's process call on the same work, measured in the same run: 512-frame
// stereo blocks of the same input, once with nothing changed, once with every
// parameter the LV2 ports carry changed at the start of every block (LV2: all
// nineteen control inputs written; VST 3: one point at frame 0 on each of the
// same nineteen parameters). Compare the frame_time figures as ratios.

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <string>

#include "bench/processor/bundle_processor.h"
#include "lv2/lv2_ports.h"
#include "params/param_table.h"
#include "tests/lv2/urid_map.h"

namespace {

using namespace plomir::bench;


// The normalized value of the nineteen parameters in an even (0) or odd block.
double blockValue(uint32_t id, int parity) {
  if (id == plomir::kParamRepairNow || id == plomir::kParamBypass) return 0.0;
  if (id == plomir::kParamHoldShape) return static_cast<double>(parity);
  return parity ? 0.7 : 0.3;
}

void Lv2Run(benchmark::State& state, bool changes) {
  void* library = dlopen(PLOMIR_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  auto entry = library ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor")) : nullptr;
  const LV2_Descriptor* d = entry ? entry(0) : nullptr;
  plomir::test::UridMap map;
  const LV2_Feature* features[] = {&map.feature, nullptr};
  LV2_Handle h = d ? d->instantiate(d, 48000.0, "", features) : nullptr;
  if (!h) {
    state.SkipWithError("the LV2 binary could not be loaded");
    return;
  }
  const std::vector<float> in = testInput();
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  d->connect_port(h, 0, const_cast<float*>(in.data()));
  d->connect_port(h, 1, const_cast<float*>(in.data()));
  d->connect_port(h, 2, out[0].data());
  d->connect_port(h, 3, out[1].data());
  const uint32_t first = plomir::lv2FirstControlPort(2);
  float controls[plomir::kLv2ControlInCount + plomir::kLv2ControlOutCount];
  float portValues[2][plomir::kLv2ControlInCount];
  for (uint32_t i = 0; i < plomir::kLv2ControlInCount + plomir::kLv2ControlOutCount; ++i) {
    const uint32_t id = plomir::lv2Port(2, first + i).paramId;
    controls[i] = static_cast<float>(plomir::lv2PortDefault(id));
    if (i < plomir::kLv2ControlInCount) {
      for (int parity = 0; parity < 2; ++parity)
        portValues[parity][i] = static_cast<float>(plomir::lv2NormalizedToPort(id, blockValue(id, parity)));
    }
    d->connect_port(h, first + i, &controls[i]);
  }
  d->activate(h);
  d->run(h, kBlock);
  int64_t block = 0;
  for (auto _ : state) {
    if (changes) {
      const float* values = portValues[block++ % 2];
      for (uint32_t i = 0; i < plomir::kLv2ControlInCount; ++i) controls[i] = values[i];
    }
    d->run(h, kBlock);
    benchmark::DoNotOptimize(out[0].data());
  }
  reportPerFrame(state);
  d->deactivate(h);
  d->cleanup(h);
  dlclose(library);
}

void Vst3Process(benchmark::State& state, bool changes) {
  BundleProcessor bundle;
  if (!bundle.audio) {
    state.SkipWithError("the bundle could not be loaded");
    return;
  }
  StereoBlock b;
  // The port values the LV2 run gets, as the normalized values they map to.
  Changes lists[2];
  for (int parity = 0; parity < 2; ++parity) {
    for (uint32_t i = 0; i < plomir::kLv2ControlInCount; ++i) {
      const uint32_t id = plomir::lv2Port(2, plomir::lv2FirstControlPort(2) + i).paramId;
      const float port = static_cast<float>(plomir::lv2NormalizedToPort(id, blockValue(id, parity)));
      int32 index = 0;
      lists[parity].addParameterData(id, index)->addPoint(0, plomir::lv2PortToNormalized(id, port), index);
    }
  }
  int64_t block = 0;
  for (auto _ : state) {
    b.data.inputParameterChanges = changes ? &lists[block++ % 2] : nullptr;
    b.meters.count = 0;
    bundle.audio->process(b.data);
    benchmark::DoNotOptimize(b.out[0].data());
  }
  reportPerFrame(state);
}

void Vst3ProcessQuiet(benchmark::State& state) { Vst3Process(state, false); }
void Lv2RunQuiet(benchmark::State& state) { Lv2Run(state, false); }
void Vst3ProcessEveryValueChanged(benchmark::State& state) { Vst3Process(state, true); }
void Lv2RunEveryPortChanged(benchmark::State& state) { Lv2Run(state, true); }

}  // namespace

BENCHMARK(Vst3ProcessQuiet);
BENCHMARK(Lv2RunQuiet);
BENCHMARK(Vst3ProcessEveryValueChanged);
BENCHMARK(Lv2RunEveryPortChanged);
BENCHMARK_MAIN();
