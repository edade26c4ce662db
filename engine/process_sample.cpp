#include "engine/process_sample.h"

#include <bit>
#include <cstdint>

#include "engine/control_update.h"
#include "engine/material_engine.h"
#include "engine/stereo_pair.h"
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

// Clearing the sign bit is one instruction and also maps -0 to +0.
inline double magnitude(double x) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x7FFFFFFFFFFFFFFFu);
}

inline double flushed(double x) { return magnitude(x) < kFlushLevel ? 0.0 : x; }

// NaN and infinities count as silence; anything else is held to +-16.
inline double conditionInput(double x) {
  if (!(magnitude(x) < 1e300)) return 0.0;
  if (x < -16.0) return -16.0;
  if (x > 16.0) return 16.0;
  return x;
}

// Both channels at once. Even full-scale noise through the presets crosses
// the 0.88 knee in only a few frames in a hundred, so the knee's two dependent
// divisions wait behind a branch that is nearly always guessed right; they
// sat on the path of every output before.
inline StereoPair softLimit(StereoPair x) {
  const StereoPair a = pairAbs(x);
  const StereoMask finite = a < 1e300;  // false for NaN too
  const StereoMask over = a > 0.88;
  if (_mm_movemask_pd(reinterpret_cast<__m128d>(over)) == 0) {
    return reinterpret_cast<StereoPair>(maskBoth(reinterpret_cast<StereoMask>(x), finite));
  }
  const StereoPair q = (a - 0.88) / 0.1;
  const StereoPair knee = 0.88 + 0.1 * q / (q + 1.0);
  const StereoMask negative = x < 0.0;
  const StereoMask limited = reinterpret_cast<StereoMask>(knee) | (negative & INT64_MIN);
  const StereoMask chosen = (limited & over) | (reinterpret_cast<StereoMask>(x) & ~over);
  return reinterpret_cast<StereoPair>(chosen & finite);
}

// The record only promises 8-byte alignment for its pairs.
typedef double UnalignedPair __attribute__((vector_size(16), aligned(8)));

inline StereoPair loadPair(const double (&a)[8][2], int i) {
  return *reinterpret_cast<const UnalignedPair*>(a[i]);
}

inline void storePair(double (&a)[8][2], int i, StereoPair v) { *reinterpret_cast<UnalignedPair*>(a[i]) = v; }

// What the line writes of a frame need from its reads. The writes wait until
// the frame's output is on its way: that output hangs on one long chain of
// dependent steps (fold, DC blocker, limiter), and the writes, which nothing
// else in the frame reads, fill the time the chain leaves idle.
struct PendingWrites {
  StereoPair val[8];
  StereoPair sum;
  StereoPair x;
};

// Both channels from their conditioned inputs to their wet signals, before
// the width stage; the line writes are left in pending.
inline StereoPair runBody(MaterialEngine& e, StereoPair m, PendingWrites& pending) {
  StereoPair lowState = StereoPair{e.lowState[0], e.lowState[1]};
  lowState = pairFlushed((m - lowState) * e.lowCoef + lowState, kFlushLevel);
  e.lowState[0] = lowState[0];
  e.lowState[1] = lowState[1];
  const StereoPair low = lowState * e.lowEnable;
  const StereoPair hi = m - low;

  const StereoPair v = e.texDrive * hi;
  pending.x = v / (1.0 + 0.28 * pairAbs(v)) / e.texDiv;

  const double writeAt = static_cast<double>(e.writeIndex);
  const double glide = e.delayGlide;
  float (*left)[kLineLength] = e.lines[0];
  float (*right)[kLineLength] = e.lines[1];

  StereoPair sum = {0.0, 0.0};
  StereoPair tap = {0.0, 0.0};
  for (int i = 0; i < 8; ++i) {
    StereoPair d = loadPair(e.currentDelay, i);
    d = (loadPair(e.targetDelay, i) - d) * glide + d;
    storePair(e.currentDelay, i, d);
    StereoPair p = writeAt - d;
    p = p + pairMasked(p < 0.0, StereoPair{32768.0, 32768.0});
    const int32_t jl = static_cast<int32_t>(p[0]);
    const int32_t jr = static_cast<int32_t>(p[1]);
    const StereoPair f = p - StereoPair{static_cast<double>(jl), static_cast<double>(jr)};
    const StereoPair a0 = {left[i][jl & kLineMask], right[i][jr & kLineMask]};
    const StereoPair a1 = {left[i][(jl + 1) & kLineMask], right[i][(jr + 1) & kLineMask]};
    const StereoPair r = (a1 - a0) * f + a0;
    const StereoPair loop = loadPair(e.loopState, i);
    const StereoPair s = pairFlushed((r - loop) * e.dampCoef[i] + loop, kFlushLevel);
    storePair(e.loopState, i, s);
    pending.val[i] = s;
    sum = sum + s;
    tap = tap + s * kTapWeights[i];
  }
  pending.sum = sum;

  const StereoPair z = hi + (0.78 * tap - hi) * (0.48 + 0.49 * e.smoothed[kParamForce]);

  const double texture = e.smoothed[kParamTexture];
  const double amount = 0.52 * texture * e.damage;
  StereoPair b;
  if (amount != 0.0) {
    const StereoPair phi = (9.0 * texture + 2.1) * z;
    b = z + (0.52 * fastSinPair(phi) - z) * amount;
  } else {
    // With no fold amount the crossfade term is a signed zero: fastSin keeps
    // the sign of a zero phase, so the term is +0 times the amount for every z,
    // and adding it leaves z as it is except for the sign of a zero z.
    b = z + 0.0 * amount;
  }

  const StereoPair dcInput = {e.dcInput[0], e.dcInput[1]};
  const StereoPair dc = pairFlushed(0.9975 * StereoPair{e.dcState[0], e.dcState[1]} + (b - dcInput), kFlushLevel);
  e.dcState[0] = dc[0];
  e.dcState[1] = dc[1];
  e.dcInput[0] = b[0];
  e.dcInput[1] = b[1];
  return low + dc;
}

// The feedback of every line into its slot at write; reads and writes never
// meet, since every delay is at least 3 samples.
inline void writeLines(MaterialEngine& e, const PendingWrites& pending, int32_t write) {
  const double damage = e.damage;
  float (*left)[kLineLength] = e.lines[0];
  float (*right)[kLineLength] = e.lines[1];
  for (int k = 0; k < 8; ++k) {
    const StereoPair reflected = 0.25 * pending.sum - pending.val[k];
    const StereoPair q = reflected + damage * (pending.val[k ^ 1] - reflected);
    const StereoPair w = q * e.feedback[k] + kExciteWeights[k] * pending.x;
    const StereoPair saturated = w / (1.0 + 0.025 * pairAbs(w));
    left[k][write] = static_cast<float>(saturated[0]);
    right[k][write] = static_cast<float>(saturated[1]);
  }
}

}  // namespace

StereoSample processSample(MaterialEngine& e, double inL, double inR) {
  const double dryL = conditionInput(inL);
  const double dryR = conditionInput(inR);

  const double level = (magnitude(dryL) + magnitude(dryR)) / 2.0;
  // Attack or release is a coin toss on noisy input: pick without a branch.
  const double follow = level > e.envelope ? e.attackCoef : e.releaseCoef;
  e.envelope = flushed((level - e.envelope) * follow + e.envelope);

  const double g = e.sampleGlide;
  e.smoothed[kParamMix] = flushed((e.target[kParamMix] - e.smoothed[kParamMix]) * g + e.smoothed[kParamMix]);
  e.smoothed[kParamOutput] =
      flushed((e.target[kParamOutput] - e.smoothed[kParamOutput]) * g + e.smoothed[kParamOutput]);
  e.smoothed[kParamBypass] =
      flushed((e.target[kParamBypass] - e.smoothed[kParamBypass]) * g + e.smoothed[kParamBypass]);

  const uint32_t count = static_cast<uint32_t>(e.sampleCounter);
  if ((count & 31u) == 0) controlUpdate(e, false);
  e.sampleCounter = static_cast<int32_t>(count + 1u);

  const StereoPair dry = {dryL, dryR};
  PendingWrites pending;
  const StereoPair y = runBody(e, dry, pending);

  const double mid = (y[0] + y[1]) / 2.0;
  const double side = (y[0] - y[1]) / 2.0 * e.sideGain;
  const StereoPair wet = {mid + side, mid - side};

  const double mix = e.smoothed[kParamMix];
  StereoPair out = softLimit((wet * mix + dry * (1.0 - mix)) * e.outputGain);

  const double bypass = e.smoothed[kParamBypass];
  if (e.target[kParamBypass] >= 0.5 && bypass > 0.99999) {
    out = dry;
  } else {
    out = out + (dry - out) * bypass;
  }

  if (mix < 1e-9 && e.target[kParamMix] == 0.0 && e.target[kParamOutput] == 0.75 &&
      e.target[kParamBypass] < 0.5) {
    out = dry;
  }

  const int32_t write = e.writeIndex;
  writeLines(e, pending, write);
  e.writeIndex = (write + 1) & kLineMask;
  return {out[0], out[1]};
}

}  // namespace plomir
