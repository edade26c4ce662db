#include "engine/process_sample.h"

#include <cstdint>

#include "engine/control_update.h"
#include "engine/material_engine.h"
#include "module/numerics.h"
#include "params/param_table.h"

namespace plomir {

namespace {

constexpr double kTapWeights[8] = {1.0, -0.87, 0.71, -0.63, 0.52, -0.45, 0.37, -0.31};
constexpr double kExciteWeights[8] = {0.24, -0.24, 0.24, -0.24, 0.24, -0.24, 0.24, -0.24};

// Below this a decaying state is worth nothing audible but would sink into
// subnormal numbers, which the CPU handles many times slower; the process
// sets no flush-to-zero mode, so each decaying state flushes itself.
constexpr double kFlushLevel = 1e-24;

inline double magnitude(double x) { return x < 0.0 ? -x : x; }

inline double flushed(double x) { return magnitude(x) < kFlushLevel ? 0.0 : x; }

// NaN and infinities count as silence; anything else is held to +-16.
inline double conditionInput(double x) {
  if (!(magnitude(x) < 1e300)) return 0.0;
  if (x < -16.0) return -16.0;
  if (x > 16.0) return 16.0;
  return x;
}

inline double softLimit(double x) {
  const double a = magnitude(x);
  if (!(a < 1e300)) return 0.0;
  if (!(a > 0.88)) return x;
  const double q = (a - 0.88) / 0.1;
  const double limited = 0.88 + 0.1 * q / (q + 1.0);
  return x < 0.0 ? -limited : limited;
}

// One channel from its conditioned input to its wet signal, before width.
inline double runChannel(MaterialEngine& e, int c, double m) {
  double low = (m - e.lowState[c]) * e.lowCoef + e.lowState[c];
  low = flushed(low);
  e.lowState[c] = low;
  low = low * e.lowEnable;
  const double hi = m - low;

  const double v = e.texDrive * hi;
  const double x = v / (1.0 + 0.28 * magnitude(v)) / e.texDiv;

  const int32_t write = e.writeIndex;
  const double writeAt = static_cast<double>(write);
  const double glide = e.delayGlide;
  float (*lines)[kLineStride] = e.lines[c];
  double* delay = e.currentDelay[c];
  const double* target = e.targetDelay[c];
  double* loop = e.loopState[c];

  double val[8];
  double sum = 0.0;
  for (int i = 0; i < 8; ++i) {
    const double d = (target[i] - delay[i]) * glide + delay[i];
    delay[i] = d;
    double p = writeAt - d;
    if (p < 0.0) p = p + 32768.0;
    const int32_t j = static_cast<int32_t>(p);
    const double f = p - static_cast<double>(j);
    const double a0 = static_cast<double>(lines[i][j & kLineMask]);
    const double a1 = static_cast<double>(lines[i][(j + 1) & kLineMask]);
    const double r = (a1 - a0) * f + a0;
    const double s = flushed((r - loop[i]) * e.dampCoef[i] + loop[i]);
    loop[i] = s;
    val[i] = s;
    sum = sum + s;
  }

  const double damage = e.damage;
  double tap = 0.0;
  for (int k = 0; k < 8; ++k) {
    const double reflected = 0.25 * sum - val[k];
    const double q = reflected + damage * (val[k ^ 1] - reflected);
    const double w = q * e.feedback[k] + kExciteWeights[k] * x;
    lines[k][write] = static_cast<float>(w / (1.0 + 0.025 * magnitude(w)));
    tap = tap + val[k] * kTapWeights[k];
  }

  const double force = e.smoothed[kParamForce];
  const double z = hi + (0.78 * tap - hi) * (0.48 + 0.49 * force);

  // With no fold amount the crossfade adds a signed zero to z, which leaves
  // every nonzero z as it is; only a zero z needs the full expression to get
  // the sign of its zero right.
  const double texture = e.smoothed[kParamTexture];
  const double foldAmount = 0.52 * texture * damage;
  double b = z;
  if (foldAmount != 0.0 || z == 0.0) {
    const double phi = (9.0 * texture + 2.1) * z;
    b = z + (0.52 * fastSin(phi) - z) * foldAmount;
  }

  const double dc = flushed(0.9975 * e.dcState[c] + (b - e.dcInput[c]));
  e.dcState[c] = dc;
  e.dcInput[c] = b;
  return low + dc;
}

}  // namespace

StereoSample processSample(MaterialEngine& e, double inL, double inR) {
  const double dryL = conditionInput(inL);
  const double dryR = conditionInput(inR);
  const double rate = e.sampleRate;

  const double level = (magnitude(dryL) + magnitude(dryR)) / 2.0;
  const double follow = level > e.envelope ? 1.0 / (0.002 * rate + 1.0) : 1.0 / (0.085 * rate + 1.0);
  e.envelope = flushed((level - e.envelope) * follow + e.envelope);

  const double g = 1.0 / (0.008 * rate + 1.0);
  e.smoothed[kParamMix] = flushed((e.target[kParamMix] - e.smoothed[kParamMix]) * g + e.smoothed[kParamMix]);
  e.smoothed[kParamOutput] =
      flushed((e.target[kParamOutput] - e.smoothed[kParamOutput]) * g + e.smoothed[kParamOutput]);
  e.smoothed[kParamBypass] =
      flushed((e.target[kParamBypass] - e.smoothed[kParamBypass]) * g + e.smoothed[kParamBypass]);

  const uint32_t count = static_cast<uint32_t>(e.sampleCounter);
  if ((count & 31u) == 0) controlUpdate(e, false);
  e.sampleCounter = static_cast<int32_t>(count + 1u);

  const double yL = runChannel(e, 0, dryL);
  const double yR = runChannel(e, 1, dryR);
  e.writeIndex = (e.writeIndex + 1) & kLineMask;

  const double mid = (yL + yR) / 2.0;
  const double side = (yL - yR) / 2.0 * e.sideGain;
  const double wetL = mid + side;
  const double wetR = mid - side;

  const double mix = e.smoothed[kParamMix];
  const double gain = e.outputGain;
  double outL = softLimit((wetL * mix + dryL * (1.0 - mix)) * gain);
  double outR = softLimit((wetR * mix + dryR * (1.0 - mix)) * gain);

  const double bypass = e.smoothed[kParamBypass];
  if (e.target[kParamBypass] >= 0.5 && bypass > 0.99999) {
    outL = dryL;
    outR = dryR;
  } else {
    outL = outL + (dryL - outL) * bypass;
    outR = outR + (dryR - outR) * bypass;
  }

  if (mix < 1e-9 && e.target[kParamMix] == 0.0 && e.target[kParamOutput] == 0.75 &&
      e.target[kParamBypass] < 0.5) {
    outL = dryL;
    outR = dryR;
  }
  return {outL, outR};
}

}  // namespace plomir
