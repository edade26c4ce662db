#include "engine/process_sample.h"

#include <bit>
#include <cstdint>

#include "engine/control_update.h"
#include "engine/delay_glides.h"
#include "engine/material_engine.h"
#include "engine/rest_state.h"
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

// A knob glided down to 0 ends on a subnormal number, and so do cells healing
// toward 0; that leaves sideGain, foldAmount or the damage subnormal, and the
// CPU multiplies subnormals many times slower. Where such a product is sure to
// vanish in the sum it joins, a frame skips it: the result is the same to the
// bit.
constexpr double kSmallestNormal = 0x1p-1022;

// False for NaN, which keeps every product.
inline bool subnormalOrZero(double x) { return magnitude(x) < kSmallestNormal; }

// 0.0 * x for finite x, without multiplying a subnormal.
inline double zeroWithSignOf(double x) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & 0x8000000000000000u);
}

inline bool anyLane(StereoMask m) { return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) != 0; }

// NaN and infinities count as silence; anything else is held to +-16.
inline StereoPair conditionInput(StereoPair x) {
  const StereoMask usable = pairAbs(x) < 1e300;  // false for NaN too
  x = pairSelect(x < -16.0, StereoPair{-16.0, -16.0}, x);
  x = pairSelect(x > 16.0, StereoPair{16.0, 16.0}, x);
  return pairMasked(usable, x);
}

// Both channels at once. Even full-scale noise through the presets crosses
// the 0.88 knee in only a few frames in a hundred, so the knee's two dependent
// divisions wait behind a branch that is nearly always guessed right; they
// sat on the path of every output before.
inline StereoPair softLimit(StereoPair x) {
  const StereoPair a = pairAbs(x);
  const StereoMask finite = a < 1e300;  // false for NaN too
  const StereoMask over = a > 0.88;
  if (!anyLane(over)) {
    return reinterpret_cast<StereoPair>(maskBoth(reinterpret_cast<StereoMask>(x), finite));
  }
  const StereoPair q = (a - 0.88) / 0.1;
  const StereoPair knee = 0.88 + 0.1 * q / (q + 1.0);
  const StereoMask negative = x < 0.0;
  const StereoMask limited = reinterpret_cast<StereoMask>(knee) | (negative & INT64_MIN);
  const StereoMask chosen = (limited & over) | (reinterpret_cast<StereoMask>(x) & ~over);
  return reinterpret_cast<StereoPair>(chosen & finite);
}

// What the line writes of a frame need from its reads.
struct PendingWrites {
  StereoPair val[8];
  StereoPair sum;
  StereoPair x;
};

// Conditioning, the envelope and the per-sample glides of one frame; returns
// the conditioned input and leaves the frame's Mix and Bypass in mix and bypass.
inline StereoPair startFrame(MaterialEngine& e, double inL, double inR, double& mix, double& bypass) {
  const StereoPair dry = conditionInput(StereoPair{inL, inR});
  const StereoPair a = pairAbs(dry);
  const double level = (a[0] + a[1]) / 2.0;

  // The envelope and the Bypass glide share one form and run in the lanes of
  // one register, as do the Mix and Output glides.
  const double g = e.sampleGlide;
  const StereoPair from = {e.envelope, e.smoothed[kParamBypass]};
  // Attack or release is a coin toss on noisy input: pick without a branch.
  // The Bypass lane glides at g whichever way it moves.
  const StereoMask rising = StereoPair{level, 0.0} > from;
  const StereoPair rate = pairSelect(rising, StereoPair{e.attackCoef, g}, StereoPair{e.releaseCoef, g});
  const StereoPair moved = pairFlushed((StereoPair{level, e.target[kParamBypass]} - from) * rate + from, kFlushLevel);
  e.envelope = moved[0];
  bypass = moved[1];
  e.smoothed[kParamBypass] = bypass;

  const StereoPair held = loadPair(&e.smoothed[kParamMix]);
  const StereoPair glided = pairFlushed((loadPair(&e.target[kParamMix]) - held) * g + held, kFlushLevel);
  storePair(&e.smoothed[kParamMix], glided);
  mix = glided[0];
  return dry;
}

// The Keep Lows split: returns the low part, which bypasses the body.
inline StereoPair splitLows(MaterialEngine& e, StereoPair m, StereoPair& lowState) {
  lowState = pairFlushed((m - lowState) * e.lowCoef + lowState, kFlushLevel);
  return lowState * e.lowEnable;
}

inline StereoPair excitation(const MaterialEngine& e, StereoPair hi) {
  const StereoPair v = e.texDrive * hi;
  return v / (1.0 + 0.28 * pairAbs(v)) / e.texDiv;
}

// One line's delay glide and interpolated read for a frame writing at writeAt.
inline StereoPair readLine(const MaterialEngine& e, int i, StereoPair d, double writeAt) {
  StereoPair p = writeAt - d;
  p = p + pairMasked(p < 0.0, StereoPair{32768.0, 32768.0});
  const int32_t jl = static_cast<int32_t>(p[0]);
  const int32_t jr = static_cast<int32_t>(p[1]);
  const StereoPair f = p - StereoPair{static_cast<double>(jl), static_cast<double>(jr)};
  const float* left = e.lines[0][i];
  const float* right = e.lines[1][i];
  const StereoPair a0 = {left[jl & kLineMask], right[jr & kLineMask]};
  const StereoPair a1 = {left[(jl + 1) & kLineMask], right[(jr + 1) & kLineMask]};
  return (a1 - a0) * f + a0;
}

inline StereoPair bodyOutput(const MaterialEngine& e, StereoPair hi, StereoPair tap) {
  return hi + (0.78 * tap - hi) * e.bodyBlend;
}

// The fold of one frame's body output.
inline StereoPair fold(const MaterialEngine& e, StereoPair z) {
  const double amount = e.foldAmount;
  if (subnormalOrZero(amount)) {
    // With no fold amount the crossfade term is a signed zero: fastSin keeps
    // the sign of a zero phase, so the term is +0 times the amount for every z,
    // and adding it leaves z as it is except for the sign of a zero z. Since
    // |fastSin(phi)| <= |phi| <= 11.1 |z|, a subnormal amount makes the term at
    // most 7 |z| 2^-1022, far below half a unit in the last place of z, so it
    // leaves the same.
    return z + zeroWithSignOf(amount);
  }
  const StereoPair phi = e.foldDrive * z;
  return z + (0.52 * fastSinPair(phi) - z) * amount;
}

inline StereoPair blockDc(MaterialEngine& e, StereoPair b) {
  const StereoPair dcInput = {e.dcInput[0], e.dcInput[1]};
  const StereoPair dc = pairFlushed(0.9975 * StereoPair{e.dcState[0], e.dcState[1]} + (b - dcInput), kFlushLevel);
  e.dcState[0] = dc[0];
  e.dcState[1] = dc[1];
  e.dcInput[0] = b[0];
  e.dcInput[1] = b[1];
  return dc;
}

// Width, mix and gain, limiter, bypass and the exact pass-through of one
// frame, from its wet signal y and conditioned input.
inline StereoSample finishOutput(const MaterialEngine& e, StereoPair y, StereoPair dry, double mix, double bypass,
                                 double mixTarget, double outputTarget) {
  const double mid = (y[0] + y[1]) / 2.0;
  // y stays below 2^20 in magnitude (inputs are held to +-16 and stored line
  // samples below 40), so a subnormal sideGain makes the side below 2^-1002,
  // which any mid of 2^-900 or more absorbs.
  StereoPair wet = {mid, mid};
  if (!subnormalOrZero(e.sideGain) || !(magnitude(mid) >= 0x1p-900)) {
    const double side = (y[0] - y[1]) / 2.0 * e.sideGain;
    wet = StereoPair{mid + side, mid - side};
  }

  StereoPair out = softLimit((wet * mix + dry * (1.0 - mix)) * e.outputGain);
  if (e.target[kParamBypass] >= 0.5 && bypass > 0.99999) {
    out = dry;
  } else {
    out = out + (dry - out) * bypass;
  }
  if (mix < 1e-9 && mixTarget == 0.0 && outputTarget == 0.75 && e.target[kParamBypass] < 0.5) {
    out = dry;
  }
  return {out[0], out[1]};
}

// Whether the damage's crossfade toward the partner lines can change any
// line's feedback this frame. Every loop state is 0 or at least 1e-24 in
// magnitude, so a reflection that is not 0 is at least 2^-134 and absorbs any
// term of a subnormal damage; an exactly zero reflection, which is +0, keeps
// the term only against a partner that is not 0. No damage at all leaves each
// reflection as it is.
inline bool partnersCount(const PendingWrites& pending, double damage) {
  if (!subnormalOrZero(damage)) return true;
  if (damage == 0.0) return false;
  StereoMask kept = {0, 0};
  for (int k = 0; k < 8; ++k) {
    const StereoPair reflected = 0.25 * pending.sum - pending.val[k];
    kept = maskEither(kept, maskBoth(reflected == 0.0, pending.val[k ^ 1] != 0.0));
  }
  return anyLane(kept);
}

// The feedback of every line into its slot at write; reads and writes never
// meet, since every delay is at least 3 samples.
template <bool kCrossfade>
inline __m128 writeLinesWith(MaterialEngine& e, const PendingWrites& pending, int32_t write) {
  const double damage = e.damage;
  __m128 written = _mm_setzero_ps();
  float (*left)[kLineLength] = e.lines[0];
  float (*right)[kLineLength] = e.lines[1];
  for (int k = 0; k < 8; ++k) {
    const StereoPair reflected = 0.25 * pending.sum - pending.val[k];
    StereoPair q = reflected;
    if constexpr (kCrossfade) q = reflected + damage * (pending.val[k ^ 1] - reflected);
    const StereoPair w = q * e.feedback[k] + kExciteWeights[k] * pending.x;
    const StereoPair saturated = w / (1.0 + 0.025 * pairAbs(w));
    // Both lanes round to float in one conversion, as each would alone.
    const __m128 narrow = _mm_cvtpd_ps(reinterpret_cast<__m128d>(saturated));
    _mm_store_ss(&left[k][write], narrow);
    _mm_store_ss(&right[k][write], _mm_shuffle_ps(narrow, narrow, 1));
    written = _mm_or_ps(written, narrow);
  }
  return written;
}

// Returns what the frame wrote, the lines ORed together.
inline __m128 writeLines(MaterialEngine& e, const PendingWrites& pending, int32_t write) {
  if (partnersCount(pending, e.damage)) return writeLinesWith<true>(e, pending, write);
  return writeLinesWith<false>(e, pending, write);
}

inline void runControlUpdateIfDue(MaterialEngine& e) {
  const uint32_t count = static_cast<uint32_t>(e.sampleCounter);
  if ((count & 31u) == 0) controlUpdate(e, false);
  e.sampleCounter = static_cast<int32_t>(count + 1u);
}

// What the output stages of a frame take from its body.
struct StagedFrame {
  StereoPair z;  // body output, folded in place before the output stages
  StereoPair low;
  StereoPair dry;
  double mix;
  double bypass;
  double mixTarget;  // the Mix and Output targets the frame started with
  double outputTarget;
};

// The start of a frame: its Mix and Output targets from levels where given,
// then conditioning, the envelope and the per-sample glides.
inline void beginFrame(MaterialEngine& e, double inL, double inR, StagedFrame& staged, const double* levels) {
  // One store for the two, so that the glides' load of both (Output follows
  // Mix) is forwarded from it instead of waiting for two stores.
  if (levels) storePair(&e.target[kParamMix], loadPair(levels));
  staged.mixTarget = e.target[kParamMix];
  staged.outputTarget = e.target[kParamOutput];
  staged.dry = startFrame(e, inL, inR, staged.mix, staged.bypass);
}

// The body of a frame whose start and control update have run, up to its
// body output, line writes included; ORs what it wrote into written.
inline void finishBody(MaterialEngine& e, StagedFrame& staged, __m128& written) {
  StereoPair lowState = {e.lowState[0], e.lowState[1]};
  staged.low = splitLows(e, staged.dry, lowState);
  e.lowState[0] = lowState[0];
  e.lowState[1] = lowState[1];
  const StereoPair hi = staged.dry - staged.low;
  PendingWrites pending;
  pending.x = excitation(e, hi);

  const int32_t write = e.writeIndex;
  const double writeAt = static_cast<double>(write);
  const double glide = e.delayGlide;
  StereoPair sum = {0.0, 0.0};
  StereoPair tap = {0.0, 0.0};
  for (int i = 0; i < 8; ++i) {
    StereoPair d = loadPair(e.currentDelay[i]);
    d = (loadPair(e.targetDelay[i]) - d) * glide + d;
    storePair(e.currentDelay[i], d);
    const StereoPair r = readLine(e, i, d, writeAt);
    const StereoPair loop = loadPair(e.loopState[i]);
    const StereoPair s = pairFlushed((r - loop) * e.dampCoef[i] + loop, kFlushLevel);
    storePair(e.loopState[i], s);
    pending.val[i] = s;
    sum = sum + s;
    tap = tap + s * kTapWeights[i];
  }
  pending.sum = sum;
  staged.z = bodyOutput(e, hi, tap);
  written = _mm_or_ps(written, writeLines(e, pending, write));
  e.writeIndex = (write + 1) & kLineMask;
}

// Everything of one frame up to its body output, line writes included.
inline void bodyFrame(MaterialEngine& e, double inL, double inR, StagedFrame& staged, __m128& written,
                      const double* levels) {
  beginFrame(e, inL, inR, staged, levels);
  runControlUpdateIfDue(e);
  finishBody(e, staged, written);
}

// The bodies of frames in[0] and in[1], of which the second runs no control
// update; the two frames' independent work interleaves.
inline void bodyFramePair(MaterialEngine& e, const double (*in)[2], StagedFrame& a, StagedFrame& b,
                          __m128& written, const double (*levels)[2]) {
  beginFrame(e, in[0][0], in[0][1], a, levels ? levels[0] : nullptr);
  runControlUpdateIfDue(e);
  beginFrame(e, in[1][0], in[1][1], b, levels ? levels[1] : nullptr);
  runControlUpdateIfDue(e);

  StereoPair lowState = {e.lowState[0], e.lowState[1]};
  a.low = splitLows(e, a.dry, lowState);
  b.low = splitLows(e, b.dry, lowState);
  e.lowState[0] = lowState[0];
  e.lowState[1] = lowState[1];
  const StereoPair hiA = a.dry - a.low;
  const StereoPair hiB = b.dry - b.low;
  PendingWrites pendingA;
  PendingWrites pendingB;
  pendingA.x = excitation(e, hiA);
  pendingB.x = excitation(e, hiB);

  // The second frame reads at least 3 samples behind its own slot, so never
  // the slot the first frame writes: both frames read before either writes.
  const int32_t writeA = e.writeIndex;
  const int32_t writeB = (writeA + 1) & kLineMask;
  const double writeAtA = static_cast<double>(writeA);
  const double writeAtB = static_cast<double>(writeB);
  const double glide = e.delayGlide;
  StereoPair sumA = {0.0, 0.0};
  StereoPair tapA = {0.0, 0.0};
  StereoPair sumB = {0.0, 0.0};
  StereoPair tapB = {0.0, 0.0};
  for (int i = 0; i < 8; ++i) {
    const StereoPair target = loadPair(e.targetDelay[i]);
    StereoPair d = loadPair(e.currentDelay[i]);
    const StereoPair dA = (target - d) * glide + d;
    const StereoPair dB = (target - dA) * glide + dA;
    storePair(e.currentDelay[i], dB);
    const StereoPair rA = readLine(e, i, dA, writeAtA);
    const StereoPair rB = readLine(e, i, dB, writeAtB);
    const StereoPair loop = loadPair(e.loopState[i]);
    const double damp = e.dampCoef[i];
    const StereoPair sA = pairFlushed((rA - loop) * damp + loop, kFlushLevel);
    const StereoPair sB = pairFlushed((rB - sA) * damp + sA, kFlushLevel);
    storePair(e.loopState[i], sB);
    pendingA.val[i] = sA;
    pendingB.val[i] = sB;
    sumA = sumA + sA;
    tapA = tapA + sA * kTapWeights[i];
    sumB = sumB + sB;
    tapB = tapB + sB * kTapWeights[i];
  }
  pendingA.sum = sumA;
  pendingB.sum = sumB;
  a.z = bodyOutput(e, hiA, tapA);
  b.z = bodyOutput(e, hiB, tapB);
  written = _mm_or_ps(written, writeLines(e, pendingA, writeA));
  written = _mm_or_ps(written, writeLines(e, pendingB, writeB));
  e.writeIndex = (writeB + 1) & kLineMask;
}

// The DC blocker and the output stages of a frame whose body output is folded.
inline StereoSample outputFrame(MaterialEngine& e, const StagedFrame& staged) {
  const StereoPair y = staged.low + blockDc(e, staged.z);
  return finishOutput(e, y, staged.dry, staged.mix, staged.bypass, staged.mixTarget, staged.outputTarget);
}

// What the start of a frame changes.
struct StartState {
  uint64_t bits[4];
};

inline StartState startStateOf(const MaterialEngine& e) {
  return {{std::bit_cast<uint64_t>(e.envelope), std::bit_cast<uint64_t>(e.smoothed[kParamBypass]),
           std::bit_cast<uint64_t>(e.smoothed[kParamMix]), std::bit_cast<uint64_t>(e.smoothed[kParamOutput])}};
}

inline bool sameStart(const StartState& a, const StartState& b) {
  return ((a.bits[0] ^ b.bits[0]) | (a.bits[1] ^ b.bits[1]) | (a.bits[2] ^ b.bits[2]) | (a.bits[3] ^ b.bits[3])) == 0;
}

// The frames of a run of +0 input through a path at rest, the start and the
// control update of the first already run: what is left of a frame is what
// can still change a later one. The loops, the lines and the DC blocker stay
// +0, the fold and the output stages give +0; the delay glides (owed, unless
// a step of them changes nothing), the Keep Lows state, the write position and
// the starts of the other frames (envelope, Mix, Output and Bypass glides,
// sample count) move exactly as the whole frames would move them.
// out null: the caller writes the +0 outputs itself, or none.
void restFrames(MaterialEngine& e, int run, bool startsSettled, const double (*levels)[2], StereoSample* out) {
  if (out)
    for (int j = 0; j < run; ++j) out[j] = StereoSample{0.0, 0.0};
  if ((std::bit_cast<uint64_t>(e.lowState[0]) | std::bit_cast<uint64_t>(e.lowState[1])) != 0) {
    StereoPair lowState = {e.lowState[0], e.lowState[1]};
    for (int j = 0; j < run; ++j) splitLows(e, StereoPair{0.0, 0.0}, lowState);
    e.lowState[0] = lowState[0];
    e.lowState[1] = lowState[1];
  }
  // Owed glides leave the delays behind, where a check would say nothing.
  if (e.owedGlides > 0 || !glidesHold(e)) e.owedGlides += run;
  e.writeIndex = (e.writeIndex + run) & kLineMask;
  // The later frames of the run run no control update, and their starts map
  // the envelope and the glides as the first frame's start did: where that
  // changed nothing, neither do they.
  for (int j = startsSettled ? run : 1; j < run; ++j) {
    StagedFrame staged;
    beginFrame(e, 0.0, 0.0, staged, levels ? levels[j] : nullptr);
  }
  e.sampleCounter = static_cast<int32_t>(static_cast<uint32_t>(e.sampleCounter) + static_cast<uint32_t>(run - 1));
}

}  // namespace

StereoSample processSample(MaterialEngine& e, double inL, double inR) {
  e.linesWritten = true;
  settleRest(e);
  StagedFrame staged;
  __m128 written = _mm_setzero_ps();
  bodyFrame(e, inL, inR, staged, written, nullptr);
  noteLineWrites(e, written, 1);
  staged.z = fold(e, staged.z);
  return outputFrame(e, staged);
}

void processFrames(MaterialEngine& e, const double (*in)[2], StereoSample* out, int count) {
  processFrames(e, in, out, count, nullptr);
}

void processFrames(MaterialEngine& e, const double (*in)[2], StereoSample* out, int count,
                   const double (*levels)[2]) {
  if (processRun(e, in, out, count, levels))
    for (int j = 0; j < count; ++j) out[j] = StereoSample{0.0, 0.0};
}

bool processRun(MaterialEngine& e, const double (*in)[2], StereoSample* out, int count, const double (*levels)[2]) {
  static constexpr double kSilence[32][2] = {};
  e.linesWritten = true;
  StagedFrame staged[32];
  // While every frame so far rested, out is left unwritten.
  bool rested = true;
  int done = 0;
  while (done < count) {
    // Nothing in the body reads what the fold, the DC blocker and the output
    // stages compute, and the frames up to the next control update share
    // every coefficient those read. So the run's bodies go first, and the
    // outputs' long dependent chains then wait on no body and overlap one
    // another.
    const int untilUpdate = 32 - static_cast<int>(static_cast<uint32_t>(e.sampleCounter) & 31u);
    const int run = count - done < untilUpdate ? count - done : untilUpdate;
    const double (*frames)[2] = in ? in + done : kSilence;
    const double (*runLevels)[2] = levels ? levels + done : nullptr;
    __m128 written = _mm_setzero_ps();
    int k = 0;
    if (!e.fullComputation && bodyAtRest(e) && (!in || silentFrames(frames, run))) {
      const StartState before = startStateOf(e);
      beginFrame(e, 0.0, 0.0, staged[0], runLevels ? runLevels[0] : nullptr);
      // Levels that change from frame to frame change every start.
      const bool startsSettled = !levels && sameStart(before, startStateOf(e));
      const uint32_t counter = static_cast<uint32_t>(e.sampleCounter);
      // The update takes the glides the frames before owe.
      if ((counter & 31u) == 0) restingControlUpdate(e);
      e.sampleCounter = static_cast<int32_t>(counter + 1u);
      // The update may have switched Keep Lows on under a state that is not 0.
      if (lowsAtRest(e)) {
        restFrames(e, run, startsSettled, runLevels, rested ? nullptr : out + done);
        done += run;
        continue;
      }
      settleRest(e);
      finishBody(e, staged[0], written);
      k = 1;
    } else {
      settleRest(e);
    }
    if (rested) {
      for (int j = 0; j < done; ++j) out[j] = StereoSample{0.0, 0.0};
      rested = false;
    }
    for (; k + 1 < run; k += 2) {
      bodyFramePair(e, frames + k, staged[k], staged[k + 1], written, runLevels ? runLevels + k : nullptr);
    }
    if (k < run) bodyFrame(e, frames[k][0], frames[k][1], staged[k], written, runLevels ? runLevels[k] : nullptr);
    noteLineWrites(e, written, run);
    // The folds depend on nothing but their frame, so they overlap freely
    // when they run apart from the DC blocker's chain.
    for (int j = 0; j < run; ++j) staged[j].z = fold(e, staged[j].z);
    for (int j = 0; j < run; ++j) out[done + j] = outputFrame(e, staged[j]);
    done += run;
  }
  return rested;
}

}  // namespace plomir
