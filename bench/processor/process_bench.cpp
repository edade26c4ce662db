// The cost of one frame through the bundle's process call, with and without
// automation on all twenty parameters, against the bare engine loops measured
// in the same run: 32 frames per call without automation, one frame per call
// with it, as the process call drives the engine. Each benchmark reports its
// frame_time (seconds per frame); compare them as ratios.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/processor/bundle_processor.h"
#include "engine/control_update.h"
#include "engine/delay_glides.h"
#include "engine/material_engine.h"
#include "engine/rest_state.h"
#include "params/param_table.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace plomir::bench;

// Ramps on the sixteen continuous parameters (two points per block), one
// point each on the four switches, and the two meters back.
void fillAutomation(Changes& changes, int64_t block) {
  changes.count = 0;
  for (ParamID id = 0; id < 20; ++id) {
    int32 index = 0;
    IParamValueQueue* q = changes.addParameterData(id, index);
    // Even blocks move from 0.3 at frame 170 to 0.7 at frame 511, odd blocks from 0.7 back to 0.3.
    // Each block's first point thus matches the value the previous block ended on.
    const double phase = (block % 2 == 0) ? 0.3 : 0.7;
    if (id >= 15 && id <= 18) {
      q->addPoint(kBlock / 2, 0.0, index);
    } else {
      q->addPoint(kBlock / 3, phase, index);
      q->addPoint(kBlock - 1, 1.0 - phase, index);
    }
  }
}

void BareEngineLoop(benchmark::State& state) {
  plomir::MaterialEngine* engine = plomir::createMaterialEngine();
  plomir::setSampleRate(*engine, 48000.0);
  plomir::resetForProcessing(*engine);
  const std::vector<float> in = testInput();
  std::vector<float> outL(kBlock), outR(kBlock);
  for (auto _ : state) {
    // kBlock must stay a multiple of 32: 512 gives 16 full calls, while a remainder would make the
    // inner loops run past the vectors.
    for (int32 i = 0; i < kBlock; i += 32) {
      double frames[32][2];
      for (int32 k = 0; k < 32; ++k) frames[k][0] = frames[k][1] = in[static_cast<size_t>(i + k)];
      plomir::StereoSample y[32];
      plomir::processFrames(*engine, frames, y, 32);
      for (int32 k = 0; k < 32; ++k) {
        outL[static_cast<size_t>(i + k)] = static_cast<float>(y[k].left);
        outR[static_cast<size_t>(i + k)] = static_cast<float>(y[k].right);
      }
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
  }
  reportPerFrame(state);
  plomir::destroyMaterialEngine(engine);
}


// The same automation as the process call applies it, fed straight to the
// engine from precomputed per-frame values: the least any host path can do.
void BareEngineLoopAutomated(benchmark::State& state) {
  plomir::MaterialEngine* engine = plomir::createMaterialEngine();
  plomir::setSampleRate(*engine, 48000.0);
  plomir::resetForProcessing(*engine);
  const std::vector<float> in = testInput();
  std::vector<float> outL(kBlock), outR(kBlock);
  // ramps[b][i * 20 + id]: the value of id at frame i of an even (b = 0) or odd block.
  std::vector<double> ramps[2];
  // The automation repeats every two blocks, so two tables serve any number of iterations and the
  // interpolation stays out of the timed loop.
  for (int parity = 0; parity < 2; ++parity) {
    Changes changes;
    fillAutomation(changes, parity);
    ramps[parity].resize(static_cast<size_t>(kBlock) * 20);
    for (int32 id = 0; id < 20; ++id) {
      const Queue& q = changes.queues[id];
      double prev = engine->target[id];
      // Puts the starting value one frame before the block, so with the first point at frame 170,
      // frame 0 is already 1/171 of the way there.
      int32 prevOffset = -1;
      int32 point = 0;
      for (int32 i = 0; i < kBlock; ++i) {
        while (point < q.count && q.offsets[point] <= i) {
          prev = q.values[point];
          prevOffset = q.offsets[point];
          ++point;
        }
        double v = prev;
        // Interpolates towards the next point; after the last one the value holds. At frame 340 of
        // an even block t is 170/341, about 0.499, so v is about 0.3 + 0.4 * 0.499 = 0.499.
        // Switches skip this and jump at their point.
        if (point < q.count && !(id >= 15 && id <= 18)) {
          const double t = static_cast<double>(i - prevOffset) / static_cast<double>(q.offsets[point] - prevOffset);
          v = prev + (q.values[point] - prev) * t;
        }
        ramps[parity][static_cast<size_t>(i) * 20 + static_cast<size_t>(id)] = v;
      }
    }
  }
  int64_t block = 0;
  for (auto _ : state) {
    const double* values = ramps[block++ % 2].data();
    for (int32 i = 0; i < kBlock; ++i) {
      const double* frame = values + static_cast<size_t>(i) * 20;
      for (uint32_t id = 0; id < 20; ++id) {
        if (id >= 15 && id <= 18) {
          // The switches go through setEngineParam once per block, at the offset of their single
          // point. The other parameters are written straight into target on every frame.
          if (i == kBlock / 2) plomir::setEngineParam(*engine, id, frame[id]);
        } else {
          engine->target[id] = frame[id];
        }
      }
      const double x = in[static_cast<size_t>(i)];
      const plomir::StereoSample y = plomir::processSample(*engine, x, x);
      outL[static_cast<size_t>(i)] = static_cast<float>(y.left);
      outR[static_cast<size_t>(i)] = static_cast<float>(y.right);
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
  }
  reportPerFrame(state);
  plomir::destroyMaterialEngine(engine);
}

void ThroughBundle(benchmark::State& state, bool automation) {
  BundleProcessor bundle;
  if (!bundle.audio) {
    state.SkipWithError("the bundle could not be loaded");
    return;
  }
  StereoBlock b;
  Changes changes;
  b.data.inputParameterChanges = &changes;
  int64_t block = 0;
  for (auto _ : state) {
    if (automation) {
      state.PauseTiming();
      fillAutomation(changes, block++);
      b.meters.count = 0;
      state.ResumeTiming();
    } else {
      b.meters.count = 0;
    }
    bundle.audio->process(b.data);
    benchmark::DoNotOptimize(b.out[0].data());
  }
  reportPerFrame(state);
}

void BundleProcess(benchmark::State& state) { ThroughBundle(state, false); }
void BundleProcessAutomated(benchmark::State& state) { ThroughBundle(state, true); }

// Two seconds of sound, in whole blocks.
constexpr int32 kSoundBlocks = 2 * 48000 / kBlock;

// Blocks of one kind through a bundle processor that plays factory material
// m: noise at half of full scale, or digital silence after two seconds of it
// once the path is at rest.
template <typename Sample>
class MaterialBlocks {
 public:
  MaterialBlocks(BundleProcessor& bundle, int32 channels, int material) : bundle_(bundle), channels_(channels) {
    for (auto& ch : in_) ch.assign(kBlock, Sample(0));
    for (auto& ch : out_) ch.assign(kBlock, Sample(0));
    for (int ch = 0; ch < 2; ++ch) {
      inPtr_[ch] = in_[ch].data();
      outPtr_[ch] = out_[ch].data();
    }
    inBus_.numChannels = channels;
    outBus_.numChannels = channels;
    if constexpr (sizeof(Sample) == 8) {
      inBus_.channelBuffers64 = inPtr_;
      outBus_.channelBuffers64 = outPtr_;
      data_.symbolicSampleSize = kSample64;
    } else {
      inBus_.channelBuffers32 = inPtr_;
      outBus_.channelBuffers32 = outPtr_;
      data_.symbolicSampleSize = kSample32;
    }
    data_.numSamples = kBlock;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inBus_;
    data_.outputs = &outBus_;
    data_.outputParameterChanges = &meters_;
    int32 index = 0;
    changes_.addParameterData(18, index)->addPoint(0, material / 7.0, index);
    data_.inputParameterChanges = &changes_;
    fill(true);
    bundle_.audio->process(data_);
    data_.inputParameterChanges = nullptr;
  }

  // Silence behind the host's silence flags where flagged, else as zeros.
  void fill(bool sound, bool flagged = false) {
    inBus_.silenceFlags = !sound && flagged ? (uint64(1) << channels_) - 1 : 0;
    for (int32 i = 0; i < kBlock; ++i) {
      noise_ = noise_ * 1664525u + 1013904223u;
      const double v = sound ? (static_cast<double>(noise_ >> 8) / 8388608.0 - 1.0) * 0.5 : 0.0;
      for (int ch = 0; ch < channels_; ++ch) in_[ch][static_cast<size_t>(i)] = static_cast<Sample>(v);
    }
  }

  void process(Changes* changes = nullptr) {
    meters_.count = 0;
    data_.inputParameterChanges = changes;
    bundle_.audio->process(data_);
  }

  const Sample* out() const { return out_[0].data(); }

 private:
  BundleProcessor& bundle_;
  int32 channels_;
  std::vector<Sample> in_[2];
  std::vector<Sample> out_[2];
  Sample* inPtr_[2] = {nullptr, nullptr};
  Sample* outPtr_[2] = {nullptr, nullptr};
  AudioBusBuffers inBus_;
  AudioBusBuffers outBus_;
  Changes changes_;
  Changes meters_;
  ProcessData data_;
  uint32_t noise_ = 1;
};

// An engine started as the bundle starts its own, fed the same noise in
// Sample, then silence until its path is at rest; frames is how long that took.
// Motionless, with Motion Depth 0, it rests until the delays have stopped too.
template <typename Sample>
plomir::MaterialEngine* restingEngine(int material, int64_t& frames, bool motionless = false) {
  plomir::MaterialEngine* e = plomir::createMaterialEngine();
  plomir::setSampleRate(*e, 48000.0);
  plomir::resetForProcessing(*e);
  plomir::setEngineParam(*e, 18, material / 7.0);
  if (motionless) plomir::setEngineParam(*e, plomir::kParamMotionDepth, 0.0);
  uint32_t noise = 1;
  double in[32][2];
  plomir::StereoSample y[32];
  for (int64_t i = 0; i < kSoundBlocks * kBlock; i += 32) {
    for (auto& frame : in) {
      noise = noise * 1664525u + 1013904223u;
      const double v = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.5;
      frame[0] = frame[1] = static_cast<double>(static_cast<Sample>(v));
    }
    plomir::processFrames(*e, in, y, 32);
  }
  for (auto& frame : in) frame[0] = frame[1] = 0.0;
  frames = 0;
  while (!(plomir::bodyAtRest(*e) && plomir::lowsAtRest(*e) && (!motionless || plomir::glidesHold(*e))) &&
         frames < 600 * 48000) {
    plomir::processFrames(*e, in, y, 32);
    frames += 32;
  }
  return e;
}

// The frames until that engine is at rest, to run the bundle that long before
// it is timed at rest.
template <typename Sample>
int64_t framesUntilRest(int material) {
  int64_t frames = 0;
  plomir::destroyMaterialEngine(restingEngine<Sample>(material, frames));
  return frames;
}

// A block of frames at rest through the engine alone, or the parts of them
// that no resting frame can skip: the control updates alone, or they and the
// delay glides in turn.
enum class RestPart { kEngine, kMotionless, kControlUpdates, kUpdatesAndGlides };

void RestingPart(benchmark::State& state, RestPart part) {
  int64_t frames = 0;
  plomir::MaterialEngine* e = restingEngine<float>(static_cast<int>(state.range(0)), frames, part == RestPart::kMotionless);
  const double in[32][2] = {};
  plomir::StereoSample y[32];
  for (auto _ : state) {
    for (int32 i = 0; i < kBlock; i += 32) {
      switch (part) {
        case RestPart::kEngine:
        case RestPart::kMotionless:
          plomir::processFrames(*e, in, y, 32);
          break;
        case RestPart::kControlUpdates:
          plomir::restingControlUpdate(*e);
          break;
        case RestPart::kUpdatesAndGlides:
          plomir::restingControlUpdate(*e);
          plomir::glideDelays(*e, 32);
          break;
      }
    }
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(e->currentDelay);
  }
  reportPerFrame(state);
  plomir::destroyMaterialEngine(e);
}

void RestingEngine(benchmark::State& state) { RestingPart(state, RestPart::kEngine); }
void RestingMotionless(benchmark::State& state) { RestingPart(state, RestPart::kMotionless); }
void RestingControlUpdates(benchmark::State& state) { RestingPart(state, RestPart::kControlUpdates); }
// The glides alone in 2, 4 or 8 lanes, the same for every material: the floor
// under every resting frame while Motion Depth moves the delay targets.
void RestingGlides(benchmark::State& state) {
  const int lanes = static_cast<int>(state.range(0));
  int64_t frames = 0;
  plomir::MaterialEngine* e = restingEngine<float>(0, frames);
  if (!plomir::glideDelaysIn(lanes, *e, 0)) {
    state.SkipWithError("no such lanes on this processor");
  } else {
    for (auto _ : state) {
      for (int32 i = 0; i < kBlock; i += 32) plomir::glideDelaysIn(lanes, *e, 32);
      benchmark::DoNotOptimize(e->currentDelay);
    }
    reportPerFrame(state);
  }
  plomir::destroyMaterialEngine(e);
}
void RestingUpdatesAndGlides(benchmark::State& state) { RestingPart(state, RestPart::kUpdatesAndGlides); }

// Args: material, 32 or 64 bits, 1 or 2 channels, 1 to time it at rest on
// zeros, 2 at rest behind the input's silence flags.
template <typename Sample>
void MaterialBlock(benchmark::State& state, BundleProcessor& bundle) {
  const int material = static_cast<int>(state.range(0));
  const auto channels = static_cast<int32>(state.range(2));
  const bool resting = state.range(3) != 0;
  MaterialBlocks<Sample> blocks(bundle, channels, material);
  for (int32 i = 1; i < kSoundBlocks; ++i) {
    blocks.fill(true);
    blocks.process();
  }
  if (resting) {
    const int64_t rest = framesUntilRest<Sample>(material);
    state.counters["rest_after_s"] = static_cast<double>(rest) / 48000.0;
    blocks.fill(false, state.range(3) == 2);
    for (int64_t i = 0; i < rest + 48000; i += kBlock) blocks.process();
  }
  for (auto _ : state) {
    if (!resting) blocks.fill(true);
    blocks.process();
    benchmark::DoNotOptimize(blocks.out());
  }
  reportPerFrame(state);
}

void MaterialProcess(benchmark::State& state) {
  const bool doubles = state.range(1) == 64;
  BundleProcessor bundle(doubles ? kSample64 : kSample32, state.range(2) == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono);
  if (!bundle.audio) {
    state.SkipWithError("the bundle could not be loaded");
    return;
  }
  if (doubles) {
    MaterialBlock<double>(state, bundle);
  } else {
    MaterialBlock<float>(state, bundle);
  }
}

// Every parameter automated as a host plays its lanes: four points per block
// on each continuous parameter, close around the material's own value or, if
// flat, on it, Hold Shape, Repair Now and Bypass switched on and off again at
// random frames, the material picked away and back.
void fillLaneAutomation(Changes& changes, int64_t block, int material, bool flat, uint32_t& rng) {
  auto next = [&rng](uint32_t n) {
    rng = rng * 1664525u + 1013904223u;
    return static_cast<int32>((rng >> 8) % n);
  };
  changes.count = 0;
  const double* own = plomir::kMaterialPresets[material].values;
  int32 index = 0;
  for (ParamID id = 0; id < 20; ++id) {
    if (id >= 15 && id <= 18) continue;
    IParamValueQueue* q = changes.addParameterData(id, index);
    for (int32 k = 0; k < 4; ++k) {
      const double wiggle = (flat ? 0.0 : 0.05) * (next(2001) - 1000) / 1000.0;
      q->addPoint(k * (kBlock / 4) + next(kBlock / 4), own[id] + wiggle, index);
    }
  }
  for (ParamID id : {ParamID(15), ParamID(16), ParamID(17)}) {
    if (next(4) != 0) continue;
    IParamValueQueue* q = changes.addParameterData(id, index);
    const int32 on = next(kBlock / 2);
    q->addPoint(on, 1.0, index);
    q->addPoint(on + 1 + next(kBlock / 2 - 1), 0.0, index);
  }
  if (block % 16 == 0 || block % 16 == 1) {
    const int picked = block % 16 == 0 ? (material + 1) % 8 : material;
    changes.addParameterData(18, index)->addPoint(next(kBlock), picked / 7.0, index);
  }
}

// Args: material, 1 to automate every parameter, 2 with flat lanes (the
// material's sound as without automation, so that only the cost of taking the
// changes shows); stereo, 32-bit noise.
void MaterialAutomation(benchmark::State& state) {
  const int material = static_cast<int>(state.range(0));
  const bool automated = state.range(1) != 0;
  const bool flat = state.range(1) == 2;
  BundleProcessor bundle;
  if (!bundle.audio) {
    state.SkipWithError("the bundle could not be loaded");
    return;
  }
  MaterialBlocks<float> blocks(bundle, 2, material);
  Changes changes;
  uint32_t rng = 7;
  int64_t block = 2;
  for (auto _ : state) {
    state.PauseTiming();
    blocks.fill(true);
    if (automated) fillLaneAutomation(changes, block++, material, flat, rng);
    state.ResumeTiming();
    blocks.process(automated ? &changes : nullptr);
    benchmark::DoNotOptimize(blocks.out());
  }
  reportPerFrame(state);
}

}  // namespace

BENCHMARK(BareEngineLoop)->MinTime(1.0);
BENCHMARK(BareEngineLoopAutomated)->MinTime(1.0);
BENCHMARK(BundleProcess)->MinTime(1.0);
BENCHMARK(BundleProcessAutomated)->MinTime(1.0);
// Playing and resting side by side for each material and format: compare the
// frame_time of each resting row (on zeros, behind silence flags) with the
// playing row.
BENCHMARK(MaterialProcess)
    ->ArgNames({"material", "bits", "channels", "resting"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {32, 64}, {2, 1}, {0, 1, 2}})
    ->MinTime(0.3);
// The engine alone at rest, with Motion Depth 0 once its delays have stopped,
// and the parts of a resting frame that cannot be
// skipped, per material: compare each with the material's playing row above.
BENCHMARK(RestingEngine)->ArgNames({"material"})->DenseRange(0, 7)->MinTime(0.3);
BENCHMARK(RestingMotionless)->ArgNames({"material"})->DenseRange(0, 7)->MinTime(0.3);
BENCHMARK(RestingControlUpdates)->ArgNames({"material"})->DenseRange(0, 7)->MinTime(0.3);
BENCHMARK(RestingGlides)->ArgNames({"lanes"})->Arg(2)->Arg(4)->Arg(8)->MinTime(0.3);
BENCHMARK(RestingUpdatesAndGlides)->ArgNames({"material"})->DenseRange(0, 7)->MinTime(0.3);
// Each material without automation, with automation on every parameter and
// with flat lanes: compare the frame_time of each automated row with the
// material's row without.
BENCHMARK(MaterialAutomation)
    ->ArgNames({"material", "automated"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})
    ->MinTime(0.3);

BENCHMARK_MAIN();
