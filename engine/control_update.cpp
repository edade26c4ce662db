#include "engine/control_update.h"

#include <bit>
#include <cstdint>

#include "engine/delay_glides.h"
#include "engine/material_engine.h"
#include "engine/stereo_pair.h"
#include "module/numerics.h"
#include "params/param_table.h"

namespace plomir {

namespace {

constexpr double kLineIndices[8] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0};
constexpr double kModeRatios[8] = {1.0, 1.41421356, 1.932, 2.756, 3.59, 4.443, 5.621, 7.113};

// Cell k cracks 0.07 * ((5k) mod 7) above the common threshold: cells 0 and 7
// go first, the others follow in a scattered order up to 0.42 higher.
constexpr double kCellOffsets[8] = {0.07 * 0.0, 0.07 * 5.0, 0.07 * 3.0, 0.07 * 1.0,
                                    0.07 * 6.0, 0.07 * 4.0, 0.07 * 2.0, 0.07 * 0.0};

// -2*pi/ln 2, -3*log2(10) and 20*log10(2), each to 12 significant digits.
constexpr double kAngularToExp2 = -9.06472028365;
constexpr double kDecadesToExp2 = -9.96578428466;
constexpr double kDecibelsPerOctave = 6.02059991328;

inline double clampRange(double x, double lo, double hi) {
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}

inline double magnitude(double x) { return x < 0.0 ? -x : x; }

// The cells and the lines are updated two at a time, line k in the lane that
// holds the left channel elsewhere and line k + 1 in the other; each lane
// computes exactly what the scalar expression would.
inline StereoPair clampPair(StereoPair x, double lo, double hi) {
  x = pairSelect(x >= lo, x, StereoPair{lo, lo});  // NaN lands on lo
  return pairSelect(x > hi, StereoPair{hi, hi}, x);
}

// Line k's left and right delays into row k, line k + 1's into row k + 1.
inline void storeDelays(double (&rows)[8][2], int k, StereoPair left, StereoPair right) {
  const __m128d l = reinterpret_cast<__m128d>(left);
  const __m128d r = reinterpret_cast<__m128d>(right);
  storePair(rows[k], reinterpret_cast<StereoPair>(_mm_unpacklo_pd(l, r)));
  storePair(rows[k + 1], reinterpret_cast<StereoPair>(_mm_unpackhi_pd(l, r)));
}

// The coefficients that follow Viscosity, Keep Lows and the rate alone. Eight
// of the update's powers of two and most of its divisions are here, while
// these inputs change only as their knobs move.
void updateSettledCoefficients(MaterialEngine& e, double viscosity, double lows, double rateHz) {
  const double dampFreq = 15500.0 - 14200.0 * (viscosity * viscosity);
  for (int k = 0; k < 8; k += 2) {
    const StereoPair kd = {static_cast<double>(k), static_cast<double>(k + 1)};
    storePair(&e.dampCoef[k], 1.0 - fastExp2Pair((dampFreq / (1.0 + 0.065 * kd)) * kAngularToExp2 / rateHz));
  }
  e.delayGlide = 1.0 / ((0.0015 + 0.06 * viscosity) * rateHz + 1.0);
  e.lowEnable = lows > 0.003 ? 1.0 : 0.0;
  double x = -0.0;
  if (lows >= 0.0) x = (lows < 1.0 ? lows : 1.0) * 240.0 * kAngularToExp2;
  e.lowCoef = 1.0 - fastExp2(x / rateHz);
  e.attackCoef = 1.0 / (0.002 * rateHz + 1.0);
  e.releaseCoef = 1.0 / (0.085 * rateHz + 1.0);
  e.sampleGlide = 1.0 / (0.008 * rateHz + 1.0);
}

// The loop gains of lines k and k + 1 from their left delays.
inline StereoPair feedbackOf(StereoPair left, double rateHz, double t60, StereoPair cells) {
  return clampPair(fastExp2Pair((left / rateHz) * kDecadesToExp2 / t60), 0.0, 0.992) * (1.0 - 0.07 * cells);
}

inline void clearDeferredFeedback(MaterialEngine& e) {
  e.feedbackDeferred = false;
  e.deferredT60 = 0.0;
  for (double& c : e.deferredCells) c = 0.0;
}

// The glides resting frames owe, toward the targets and at the glide they were
// owed at, in four parts between the stages of the update that follows them:
// each part's chain then runs beside a stage's work instead of after it all.
struct OwedGlides {
  double targets[8][2];
  double glide;
  int frames[4];
};

inline void takeOwed(MaterialEngine& e, OwedGlides& owed) {
  const int n = e.owedGlides;
  e.owedGlides = 0;
  for (int i = 0; i < 4; ++i) owed.frames[i] = n > 0 ? n / 4 + (i < n % 4 ? 1 : 0) : 0;
  if (n <= 0) return;
  for (int k = 0; k < 8; ++k) storePair(owed.targets[k], loadPair(e.targetDelay[k]));
  owed.glide = e.delayGlide;
}

inline void glidePart(MaterialEngine& e, const OwedGlides& owed, int part) {
  if (owed.frames[part] > 0) glideDelaysToward(e, owed.targets, owed.glide, owed.frames[part]);
}

void update(MaterialEngine& e, bool init, bool gains);

// Power slot 0, 1, 2 or 3 of knob value v, taken again only for other bits.
inline double power(MaterialEngine& e, int slot, double v, bool init) {
  const uint64_t from = std::bit_cast<uint64_t>(v);
  if (init || from != e.powersFrom[slot]) {
    double p = 0.0;
    if (slot == 0) p = 0.05 * fastExp2(clamp01(v) * 7.321928094887362);
    if (slot == 1) p = 40.0 * fastExp2(clamp01(v) * 5.491853096329675);
    if (slot == 2) p = fastExp2((24.0 * clamp01(v) - 18.0) / kDecibelsPerOctave);
    if (slot == 3) p = 0.08 * fastExp2(clamp01(v) * 6.643856189774724);
    e.powers[slot] = p;
    e.powersFrom[slot] = from;
  }
  return e.powers[slot];
}

// The LFO phase one update on.
inline double nextPhase(double phase, double rate, double dtc) {
  const double p = phase + rate * dtc;
  // In [0, 1) the whole part is +0, and taking it away changes nothing.
  if (p >= 0.0 && p < 1.0) return p;
  return p - static_cast<double>(static_cast<int64_t>(p));
}

// The LFO's sine at phase, in [0, 1) but for NaN and what else a stored state
// brought. Below 1 - 2^-20 turns the quotient fastSin divides for truncates to
// +0 for sure, so the division can wait for the last turn's few phases.
inline double lfoSine(double phase) {
  const double x = 6.283185307179586 * phase;
  if (phase >= 0.0 && phase < 1.0 - 0x1p-20) return fastSinFromTurns(x, 0.0);
  return fastSin(x);
}

inline double damageOf(const ShapeState& shape) {
  double damage = 0.125 * shape.cells[0];
  for (int k = 1; k < 8; ++k) damage = damage + 0.125 * shape.cells[k];
  return damage;
}

inline bool allZeroBits(const double (&v)[8]) {
  const StereoMask any = reinterpret_cast<StereoMask>(loadPair(&v[0])) | reinterpret_cast<StereoMask>(loadPair(&v[2])) |
                         reinterpret_cast<StereoMask>(loadPair(&v[4])) | reinterpret_cast<StereoMask>(loadPair(&v[6]));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(reinterpret_cast<__m128i>(any), _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace

void refreshFrameCoefficients(MaterialEngine& e) {
  e.bodyBlend = 0.48 + 0.49 * e.smoothed[kParamForce];
  e.foldDrive = 9.0 * e.smoothed[kParamTexture] + 2.1;
  e.foldAmount = 0.52 * e.smoothed[kParamTexture] * e.damage;
}

void controlUpdate(MaterialEngine& e, bool init) { update(e, init, true); }

void restingControlUpdate(MaterialEngine& e) { update(e, false, false); }

void settleRest(MaterialEngine& e) {
  settleGlides(e);
  if (!e.feedbackDeferred) return;
  for (int k = 0; k < 8; k += 2) {
    const StereoPair left = {e.targetDelay[k][0], e.targetDelay[k + 1][0]};
    storePair(&e.feedback[k], feedbackOf(left, e.sampleRate, e.deferredT60, loadPair(&e.deferredCells[k])));
  }
  clearDeferredFeedback(e);
}

namespace {

void update(MaterialEngine& e, bool init, bool gains) {
  // An update with init set lands the delays on their targets: whatever
  // was owed goes first.
  if (init) settleGlides(e);
  OwedGlides owed;
  takeOwed(e, owed);
  // Two divisions at the head of every chain below, for a rate that hardly
  // ever changes; the key is the one the settled coefficients keep.
  if (std::bit_cast<uint64_t>(e.sampleRate) != e.settledFrom[2]) {
    e.controlStep = 32.0 / e.sampleRate;
    e.smoothingCoef = e.controlStep / (e.controlStep + 0.015);
  }
  const double dtc = e.controlStep;
  const double a = init ? 1.0 : e.smoothingCoef;
  // Mix, Output and Bypass glide per sample instead; the others two at a
  // time, each lane as the scalar expression.
  static_assert(kParamMix == 13 && kParamOutput == 14 && kParamBypass == 17);
  constexpr int kPairs[8] = {0, 2, 4, 6, 8, 10, 15, 18};
#pragma GCC unroll 8
  for (int n : kPairs) {
    const StereoPair from = loadPair(&e.smoothed[n]);
    storePair(&e.smoothed[n], (loadPair(&e.target[n]) - from) * a + from);
  }
  e.smoothed[12] = (e.target[12] - e.smoothed[12]) * a + e.smoothed[12];
  const double* s = e.smoothed;

  const double rate = power(e, 0, s[kParamMotionRate], init);
  const double phase = nextPhase(e.lfoPhase, rate, dtc);
  e.lfoPhase = phase;
  const double lfo = std::bit_cast<uint64_t>(phase) == e.lfoAheadFrom ? e.lfoAhead : lfoSine(phase);
  // The next update's sine, if the rate holds: then it waits on nothing at
  // the head of the spring's chain.
  const double ahead = nextPhase(phase, rate, dtc);
  e.lfoAheadFrom = std::bit_cast<uint64_t>(ahead);
  e.lfoAhead = lfoSine(ahead);
  glidePart(e, owed, 0);

  ShapeState& shape = e.shape;
  // Taken on every update, so that an init update keys it even while the
  // shape is held.
  const double tau = power(e, 3, s[kParamRepairTime], init);
  if (e.target[kParamHoldShape] < 0.5) {
    const double rest = clampRange(0.32 * s[kParamMotionDepth] * lfo +
                                       (0.3 + 0.7 * s[kParamForce]) * (2.0 * s[kParamBend] - 1.0),
                                   -1.0, 1.0);
    double v = shape.bendVelocity +
               dtc * ((rest - shape.bendPosition) * (8.0 + 65.0 * s[kParamHardness]) -
                      (3.0 + 18.0 * s[kParamViscosity]) * shape.bendVelocity);
    v = clampRange(v, -3.0, 3.0);
    shape.bendVelocity = v;
    const double p = clampRange(shape.bendPosition + v * dtc, -1.0, 1.0);
    shape.bendPosition = p;

    const double growth = 0.35 + 7.0 * s[kParamFracture];
    const double stress = 0.85 * s[kParamAudioReactivity] * clamp01(2.5 * e.envelope) +
                          0.36 * s[kParamForce] + (s[kParamForce] + 0.4) * magnitude(p);
    const double threshold = 0.25 + 0.95 * (1.0 - s[kParamFracture]);
    double drive[8];
    for (int k = 0; k < 8; k += 2) {
      storePair(&drive[k], clampPair(2.8 * (stress - (threshold + loadPair(&kCellOffsets[k]))), 0.0, 1.0));
    }
    // Whole cells under no stress stay whole, +0 (a finite growth times +0 is
    // +0, and so is +0 less +0 over tau); so does their damage. A material
    // resting below its threshold spends nothing on them.
    if (allZeroBits(shape.cells) && allZeroBits(drive) && magnitude(growth) < 1e300) {
      e.damage = 0.0;
    } else {
      StereoPair cells[4];
      for (int k = 0; k < 8; k += 2) {
        const StereoPair d = loadPair(&drive[k]);
        const StereoPair c = loadPair(&shape.cells[k]);
        cells[k / 2] = clampPair((growth * d * dtc + c) - (1.0 - d) * c * dtc / tau, 0.0, 1.0);
      }
      double damage = 0.125 * cells[0][0];
      for (int k = 1; k < 8; ++k) damage = damage + 0.125 * cells[k / 2][k % 2];
      for (int k = 0; k < 8; k += 2) storePair(&shape.cells[k], cells[k / 2]);
      e.damage = damage;
    }
  } else {
    e.damage = damageOf(shape);
  }

  glidePart(e, owed, 1);

  const double damage = e.damage;
  const double f0 = power(e, 1, s[kParamBodyTune], init);
  const double t60 = 0.06 + 5.94 * (s[kParamResonance] * s[kParamResonance]);
  const double inharmonicity = s[kParamHardness] * s[kParamHardness];
  const double step = 0.0015 + 0.003 * damage;
  const double width = s[kParamStereoWidth];
  const double rateHz = e.sampleRate;

  for (int k = 0; k < 8; k += 2) {
    if (k == 4) glidePart(e, owed, 2);
    const StereoPair kd = loadPair(&kLineIndices[k]);
    const StereoPair n = kd + 1.0;
    const StereoPair pull = {0.56, -0.42};
    const StereoPair cells = loadPair(&shape.cells[k]);
    const StereoPair octaves = pull * cells + (1.4 + 0.11 * kd) * shape.bendPosition;
    const StereoPair f = f0 * (n + inharmonicity * (loadPair(&kModeRatios[k]) - n)) * fastExp2Pair(octaves);
    const StereoPair spread = width * step * n;
    const StereoPair left = clampPair(rateHz / ((1.0 - spread) * f), 3.0, 32765.0);
    const StereoPair right = clampPair(rateHz / (f * (1.0 + spread)), 3.0, 32765.0);
    storeDelays(e.targetDelay, k, left, right);
    if (init) storeDelays(e.currentDelay, k, left, right);
    if (gains) storePair(&e.feedback[k], feedbackOf(left, rateHz, t60, cells));
  }
  if (gains) {
    if (e.feedbackDeferred) clearDeferredFeedback(e);
  } else {
    e.feedbackDeferred = true;
    e.deferredT60 = t60;
    for (int k = 0; k < 8; ++k) e.deferredCells[k] = shape.cells[k];
  }

  // Same bits in, same bits out: comparing bits also tells -0 from +0 and
  // never matches a key against a NaN it was not computed from.
  const uint64_t from[3] = {std::bit_cast<uint64_t>(s[kParamViscosity]), std::bit_cast<uint64_t>(s[kParamKeepLows]),
                            std::bit_cast<uint64_t>(rateHz)};
  if (from[0] != e.settledFrom[0] || from[1] != e.settledFrom[1] || from[2] != e.settledFrom[2]) {
    updateSettledCoefficients(e, s[kParamViscosity], s[kParamKeepLows], rateHz);
    for (int i = 0; i < 3; ++i) e.settledFrom[i] = from[i];
  }
  e.texDrive = 1.0 + 7.0 * s[kParamTexture];
  e.texDiv = 1.0 + 2.3 * s[kParamTexture];
  e.outputGain = power(e, 2, s[kParamOutput], init);
  e.sideGain = 1.6 * width;
  refreshFrameCoefficients(e);
  glidePart(e, owed, 3);
}

}  // namespace

}  // namespace plomir
