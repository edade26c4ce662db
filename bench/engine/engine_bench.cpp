#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/material_engine.h"
#include "engine/stereo_pair.h"
#include "params/param_table.h"

namespace {

using plomir::MaterialEngine;

constexpr int kBlock = 512;

struct EngineHandle {
  MaterialEngine* engine;
  explicit EngineHandle(int preset) : engine(plomir::createMaterialEngine()) {
    for (int n = 0; n < 20; ++n) engine->target[n] = plomir::kMaterialPresets[preset].values[n];
    engine->shape = plomir::ShapeState{};
    plomir::setSampleRate(*engine, 48000.0);
  }
  ~EngineHandle() { plomir::destroyMaterialEngine(engine); }
};

std::vector<double> makeNoise(int frames) {
  std::vector<double> noise(2 * static_cast<size_t>(frames));
  uint64_t s = 0x9e3779b97f4a7c15u;
  for (double& v : noise) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    v = static_cast<double>(s >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }
  return noise;
}

const std::vector<double>& noise() {
  static const std::vector<double> n = makeNoise(1 << 16);
  return n;
}

void feed(MaterialEngine& e, double seconds, double amplitude) {
  const std::vector<double>& n = noise();
  const size_t frames = static_cast<size_t>(seconds * 48000.0);
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = (2 * i) & (n.size() - 1);
    plomir::processSample(e, n[at] * amplitude, n[at + 1] * amplitude);
  }
}

void reportPerFrame(benchmark::State& state) {
  state.counters["per_frame"] =
      benchmark::Counter(kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One control period per call, as the processor runs the engine between
// parameter changes.
void runEngine(benchmark::State& state, MaterialEngine& e, double amplitude) {
  const std::vector<double>& n = noise();
  size_t at = 0;
  double sink = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; i += 32) {
      double in[32][2];
      for (double(&frame)[2] : in) {
        frame[0] = n[at] * amplitude;
        frame[1] = n[at + 1] * amplitude;
        at = (at + 2) & (n.size() - 1);
      }
      plomir::StereoSample out[32];
      plomir::processFrames(e, in, out, 32);
      for (const plomir::StereoSample& s : out) sink += s.left + s.right;
    }
  }
  benchmark::DoNotOptimize(sink);
  reportPerFrame(state);
}

void Engine_Noise(benchmark::State& state) {
  EngineHandle h(static_cast<int>(state.range(0)));
  runEngine(state, *h.engine, 1.0);
}
BENCHMARK(Engine_Noise)->Arg(0)->Arg(5);

// One processSample call per frame, as around every parameter change.
void Engine_NoiseSingleFrames(benchmark::State& state) {
  EngineHandle h(static_cast<int>(state.range(0)));
  MaterialEngine& e = *h.engine;
  const std::vector<double>& n = noise();
  size_t at = 0;
  double sink = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      const plomir::StereoSample s = plomir::processSample(e, n[at], n[at + 1]);
      sink += s.left + s.right;
      at = (at + 2) & (n.size() - 1);
    }
  }
  benchmark::DoNotOptimize(sink);
  reportPerFrame(state);
}
BENCHMARK(Engine_NoiseSingleFrames)->Arg(0)->Arg(5);

// Noise at four times full scale keeps the limiter above its knee in many
// frames, the case its branch guesses worst.
void Engine_LoudNoise(benchmark::State& state) {
  EngineHandle h(static_cast<int>(state.range(0)));
  runEngine(state, *h.engine, 4.0);
}
BENCHMARK(Engine_LoudNoise)->Arg(0)->Arg(5);

// Long after a loud burst every decaying state has reached the bottom; this
// must cost no more than sound. Preset 0 keeps its lows (Keep Lows 0.45).
void Engine_SilenceAfterBurst(benchmark::State& state) {
  EngineHandle h(static_cast<int>(state.range(0)));
  feed(*h.engine, 0.5, 1.0);
  feed(*h.engine, 30.0, 0.0);
  runEngine(state, *h.engine, 0.0);
}
BENCHMARK(Engine_SilenceAfterBurst)->Arg(0)->Arg(5);

void Engine_SilenceAfterBypassToggle(benchmark::State& state) {
  EngineHandle h(0);
  feed(*h.engine, 0.5, 1.0);
  plomir::setEngineParam(*h.engine, plomir::kParamBypass, 1.0);
  feed(*h.engine, 0.5, 1.0);
  plomir::setEngineParam(*h.engine, plomir::kParamBypass, 0.0);
  feed(*h.engine, 0.5, 1.0);
  feed(*h.engine, 30.0, 0.0);
  runEngine(state, *h.engine, 0.0);
}
BENCHMARK(Engine_SilenceAfterBypassToggle);

// Force, Texture and Stereo Width turned to 0 glide down onto subnormals and
// stay there. Argument 1 measures them there; argument 0 first puts them on
// an exact 0, which a knob never reaches by gliding, as the cost to match.
void Engine_NoiseAfterKnobsGlideToZero(benchmark::State& state) {
  EngineHandle h(5);
  MaterialEngine& e = *h.engine;
  feed(e, 1.0, 1.0);
  const plomir::ParamId knobs[] = {plomir::kParamForce, plomir::kParamTexture, plomir::kParamStereoWidth};
  for (plomir::ParamId id : knobs) plomir::setEngineParam(e, id, 0.0);
  feed(e, 15.0, 1.0);
  if (state.range(0) == 0)
    for (plomir::ParamId id : knobs) e.smoothed[id] = 0.0;
  feed(e, 1.0, 1.0);
  runEngine(state, e, 1.0);
}
BENCHMARK(Engine_NoiseAfterKnobsGlideToZero)->Arg(0)->Arg(1);

// "SPLINTER VOICE" cracks under noise, then heals for 90 s with Fracture and
// Repair Time at 0, which leaves every cell on a subnormal. Argument 1 runs it
// so, argument 0 with the cells set to exactly 0 for comparison; the second
// argument chooses silence or noise at a third of full scale.
void Engine_HealedMaterial(benchmark::State& state) {
  EngineHandle h(3);
  MaterialEngine& e = *h.engine;
  feed(e, 2.0, 1.0);
  plomir::setEngineParam(e, plomir::kParamFracture, 0.0);
  plomir::setEngineParam(e, plomir::kParamRepairTime, 0.0);
  plomir::setEngineParam(e, plomir::kParamAudioReactivity, 0.0);
  feed(e, 90.0, 0.0);
  if (state.range(0) == 0)
    for (double& c : e.shape.cells) c = 0.0;
  const double amplitude = state.range(1) == 0 ? 0.0 : 0.3;
  feed(e, 1.0, amplitude);
  runEngine(state, e, amplitude);
}
BENCHMARK(Engine_HealedMaterial)->ArgsProduct({{0, 1}, {0, 1}});

// The bare work of the body over the same lines: per frame eight
// interpolated reads per channel with delays gliding every sample, the loop
// lowpass, e = 0.25 sum - val and the saturating float writes. Nothing else
// of the engine. The two-lane versions run both channels in the lanes of a
// StereoPair, as the engine does, so the ratio shows what the rest of the
// engine costs.
struct BareBody {
  plomir::StereoPair delay[8];
  plomir::StereoPair target[8];
  plomir::StereoPair loop[8] = {};
  explicit BareBody(const MaterialEngine& e) {
    for (int k = 0; k < 8; ++k) {
      delay[k] = plomir::StereoPair{e.currentDelay[k][0], e.currentDelay[k][1]};
      target[k] = plomir::StereoPair{e.targetDelay[k][0], e.targetDelay[k][1]};
    }
  }
};

inline plomir::StereoPair bareRead(const MaterialEngine& e, int k, plomir::StereoPair d, double writeAt) {
  using plomir::StereoPair;
  StereoPair p = writeAt - d;
  p = p + plomir::pairMasked(p < 0.0, StereoPair{32768.0, 32768.0});
  const int32_t jl = static_cast<int32_t>(p[0]);
  const int32_t jr = static_cast<int32_t>(p[1]);
  const StereoPair f = p - StereoPair{static_cast<double>(jl), static_cast<double>(jr)};
  const float* left = e.lines[0][k];
  const float* right = e.lines[1][k];
  const StereoPair a0 = {left[jl & plomir::kLineMask], right[jr & plomir::kLineMask]};
  const StereoPair a1 = {left[(jl + 1) & plomir::kLineMask], right[(jr + 1) & plomir::kLineMask]};
  return (a1 - a0) * f + a0;
}

inline void bareWrite(MaterialEngine& e, const plomir::StereoPair (&val)[8], plomir::StereoPair sum,
                      plomir::StereoPair x, int32_t write) {
  for (int k = 0; k < 8; ++k) {
    const plomir::StereoPair w = (0.25 * sum - val[k]) * e.feedback[k] + 0.24 * x;
    const plomir::StereoPair saturated = w / (1.0 + 0.025 * plomir::pairAbs(w));
    e.lines[0][k][write] = static_cast<float>(saturated[0]);
    e.lines[1][k][write] = static_cast<float>(saturated[1]);
  }
}

void Baseline_BodyOnly(benchmark::State& state) {
  using plomir::StereoPair;
  EngineHandle h(0);
  MaterialEngine& e = *h.engine;
  BareBody body(e);
  const std::vector<double>& n = noise();
  size_t at = 0;
  int32_t write = 0;
  const double glide = e.delayGlide;
  StereoPair sink = {0.0, 0.0};
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      const StereoPair x = {n[at], n[at + 1]};
      const double writeAt = static_cast<double>(write);
      StereoPair val[8];
      StereoPair sum = {0.0, 0.0};
      for (int k = 0; k < 8; ++k) {
        const StereoPair d = (body.target[k] - body.delay[k]) * glide + body.delay[k];
        body.delay[k] = d;
        const StereoPair s = (bareRead(e, k, d, writeAt) - body.loop[k]) * e.dampCoef[k] + body.loop[k];
        body.loop[k] = s;
        val[k] = s;
        sum = sum + s;
      }
      bareWrite(e, val, sum, x, write);
      sink = sink + sum;
      write = (write + 1) & plomir::kLineMask;
      at = (at + 2) & (n.size() - 1);
    }
  }
  benchmark::DoNotOptimize(sink);
  reportPerFrame(state);
}
BENCHMARK(Baseline_BodyOnly);

// The same, two frames at a time as the engine runs them: both frames read
// before either writes, and their loop filters chain line by line.
void Baseline_BodyOnlyFramePairs(benchmark::State& state) {
  using plomir::StereoPair;
  EngineHandle h(0);
  MaterialEngine& e = *h.engine;
  BareBody body(e);
  const std::vector<double>& n = noise();
  size_t at = 0;
  int32_t write = 0;
  const double glide = e.delayGlide;
  StereoPair sink = {0.0, 0.0};
  for (auto _ : state) {
    for (int i = 0; i < kBlock; i += 2) {
      const StereoPair xA = {n[at], n[at + 1]};
      const StereoPair xB = {n[at + 2], n[at + 3]};
      const int32_t writeB = (write + 1) & plomir::kLineMask;
      StereoPair valA[8];
      StereoPair valB[8];
      StereoPair sumA = {0.0, 0.0};
      StereoPair sumB = {0.0, 0.0};
      for (int k = 0; k < 8; ++k) {
        const StereoPair dA = (body.target[k] - body.delay[k]) * glide + body.delay[k];
        const StereoPair dB = (body.target[k] - dA) * glide + dA;
        body.delay[k] = dB;
        const StereoPair rA = bareRead(e, k, dA, static_cast<double>(write));
        const StereoPair rB = bareRead(e, k, dB, static_cast<double>(writeB));
        const StereoPair sA = (rA - body.loop[k]) * e.dampCoef[k] + body.loop[k];
        const StereoPair sB = (rB - sA) * e.dampCoef[k] + sA;
        body.loop[k] = sB;
        valA[k] = sA;
        valB[k] = sB;
        sumA = sumA + sA;
        sumB = sumB + sB;
      }
      bareWrite(e, valA, sumA, xA, write);
      bareWrite(e, valB, sumB, xB, writeB);
      sink = sink + sumA + sumB;
      write = (writeB + 1) & plomir::kLineMask;
      at = (at + 4) & (n.size() - 1);
    }
  }
  benchmark::DoNotOptimize(sink);
  reportPerFrame(state);
}
BENCHMARK(Baseline_BodyOnlyFramePairs);

// The same body one channel and one line at a time, for comparison with a
// plain scalar rendering of it.
void Baseline_BodyOnlyScalar(benchmark::State& state) {
  EngineHandle h(0);
  MaterialEngine& e = *h.engine;
  double delay[2][8];
  double loop[2][8] = {};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 8; ++k) delay[c][k] = e.currentDelay[k][c];
  const std::vector<double>& n = noise();
  size_t at = 0;
  int32_t write = 0;
  const double glide = e.delayGlide;
  double sink = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      for (int c = 0; c < 2; ++c) {
        const double x = n[at + c];
        double val[8];
        double sum = 0.0;
        for (int k = 0; k < 8; ++k) {
          const double d = (e.targetDelay[k][c] - delay[c][k]) * glide + delay[c][k];
          delay[c][k] = d;
          double p = static_cast<double>(write) - d;
          if (p < 0.0) p = p + 32768.0;
          const int32_t j = static_cast<int32_t>(p);
          const double f = p - static_cast<double>(j);
          const double a0 = e.lines[c][k][j & plomir::kLineMask];
          const double a1 = e.lines[c][k][(j + 1) & plomir::kLineMask];
          const double s = ((a1 - a0) * f + a0 - loop[c][k]) * e.dampCoef[k] + loop[c][k];
          loop[c][k] = s;
          val[k] = s;
          sum = sum + s;
        }
        for (int k = 0; k < 8; ++k) {
          const double w = (0.25 * sum - val[k]) * e.feedback[k] + 0.24 * x;
          e.lines[c][k][write] = static_cast<float>(w / (1.0 + 0.025 * (w < 0.0 ? -w : w)));
        }
        sink += sum;
      }
      write = (write + 1) & plomir::kLineMask;
      at = (at + 2) & (n.size() - 1);
    }
  }
  benchmark::DoNotOptimize(sink);
  reportPerFrame(state);
}
BENCHMARK(Baseline_BodyOnlyScalar);

}  // namespace

// A restart (activation) after a control period of sound, which must clear
// the 2 MiB of lines, against one right after another restart, which finds
// them untouched, as a host's setup followed by activation does; and a whole
// new engine brought to its first block that way. Compare as ratios.
void Engine_Restart(benchmark::State& state) {
  EngineHandle h(0);
  const bool played = state.range(0) != 0;
  for (auto _ : state) {
    if (played) plomir::processSample(*h.engine, 0.5, -0.5);
    plomir::resetForProcessing(*h.engine);
    benchmark::DoNotOptimize(h.engine->lines[0][0][0]);
  }
}
BENCHMARK(Engine_Restart)->Arg(1)->Arg(0);

void Engine_CreateSetUpAndActivate(benchmark::State& state) {
  for (auto _ : state) {
    MaterialEngine* e = plomir::createMaterialEngine();
    plomir::setSampleRate(*e, 44100.0);
    plomir::resetForProcessing(*e);
    benchmark::DoNotOptimize(e->sampleRate);
    plomir::destroyMaterialEngine(e);
  }
}
BENCHMARK(Engine_CreateSetUpAndActivate);

BENCHMARK_MAIN();
