#pragma once

#include <cstdint>
#include <memory>

#include "engine/material_engine.h"
#include "params/param_table.h"

namespace plomir::testing {

struct EngineDeleter {
  void operator()(MaterialEngine* e) const { destroyMaterialEngine(e); }
};
using EnginePtr = std::unique_ptr<MaterialEngine, EngineDeleter>;

// Bend 0.5, Mix 1, Output 0.75, everything else 0: the body rings on plain
// harmonics of 40 Hz with the shortest decay and no low split.
inline constexpr double kPlainSetting[20] = {0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0,   0, 0, 1, 0.75, 0, 0, 0, 0, 0};

// An engine as the processor sets one up: its own values and a fresh shape
// written over the constructed engine, then tuned to the rate.
inline EnginePtr makeEngine(const double (&values)[20], double rate) {
  EnginePtr e(createMaterialEngine());
  for (int n = 0; n < 20; ++n) e->target[n] = values[n];
  for (int n = 0; n < 20; ++n) e->smoothed[n] = values[n];
  e->shape = ShapeState{};
  setSampleRate(*e, rate);
  return e;
}

inline EnginePtr makePresetEngine(int k, double rate) { return makeEngine(kMaterialPresets[k].values, rate); }

// Deterministic noise in [-1, 1).
struct Noise {
  uint64_t state;
  explicit Noise(uint64_t seed) : state(seed) {}
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double bipolar() { return uniform() * 2.0 - 1.0; }
};

// Every double the engine keeps besides the parameter arrays and the lines,
// for scans over the whole running state.
template <typename F>
void forEachStateDouble(MaterialEngine& e, F&& f) {
  for (double& v : e.shape.cells) f(v);
  f(e.shape.bendPosition);
  f(e.shape.bendVelocity);
  f(e.sampleRate);
  f(e.damage);
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 8; ++k) {
      f(e.loopState[k][c]);
      f(e.currentDelay[k][c]);
      f(e.targetDelay[k][c]);
    }
    f(e.lowState[c]);
    f(e.dcInput[c]);
    f(e.dcState[c]);
  }
  for (int k = 0; k < 8; ++k) {
    f(e.feedback[k]);
    f(e.dampCoef[k]);
  }
  f(e.lfoPhase);
  f(e.envelope);
  f(e.lowCoef);
  f(e.lowEnable);
  f(e.texDrive);
  f(e.texDiv);
  f(e.sideGain);
  f(e.outputGain);
  f(e.delayGlide);
  f(e.bodyBlend);
  f(e.foldDrive);
  f(e.foldAmount);
}

}  // namespace plomir::testing
