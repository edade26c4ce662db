#pragma once

#include <cstdint>

#include "engine/control_update.h"
#include "engine/process_sample.h"
#include "params/state_chunk.h"

namespace plomir {

constexpr int32_t kLineLength = 32768;
constexpr int32_t kLineMask = kLineLength - 1;

// The whole signal-processing state of one processor: one zero-filled block,
// touched by one thread at a time. Parameter arrays are indexed by ParamId.
struct MaterialEngine {
  double target[20];    // set instantly by automation, presets and restored state
  double smoothed[20];  // what the audio path reads; glides toward target
  ShapeState shape;     // cells, bend position and velocity
  double sampleRate;    // Hz, 8000 to 192000
  double damage;        // mean of the cells, refreshed every control update
  float lines[2][8][kLineLength];  // channel-major circular delay lines
  // Line-major with left and right side by side, so that the body loads and
  // stores both channels of a line as one pair.
  double loopState[8][2];
  double currentDelay[8][2];  // samples, gliding toward targetDelay
  double targetDelay[8][2];   // samples, 3 to 32765
  double feedback[8];         // loop gain per line, shared by both channels
  double dampCoef[8];         // loop lowpass coefficient per line
  double lowState[2];
  double dcInput[2];
  double dcState[2];
  int32_t writeIndex;     // next write slot, shared by all 16 lines
  int32_t sampleCounter;  // samples since the last clear, wraps modulo 2^32
  double lfoPhase;        // cycles, [0, 1)
  double envelope;
  double lowCoef;
  double lowEnable;  // 1.0 with Keep Lows in use, else 0.0
  double texDrive;
  double texDiv;
  double sideGain;
  double outputGain;
  double delayGlide;
  // Per-sample coefficients of the envelope and of the Mix, Output and Bypass
  // glides; they depend on the sample rate alone, so the control update keeps
  // them instead of every sample dividing again.
  double attackCoef;
  double releaseCoef;
  double sampleGlide;
  // The bits of smoothed Viscosity, smoothed Keep Lows and the sample rate
  // that the loop lowpasses, delayGlide, lowCoef, lowEnable and the three
  // per-sample coefficients were last computed from; the control update
  // computes them again only when one of these changes. Zero, as in a new
  // record, matches no sample rate.
  uint64_t settledFrom[3];
  // The powers of two the control update takes of smoothed Motion Rate, Body
  // Tune, Output and Repair Time (the LFO rate, the base frequency, the output
  // gain, the healing time) and the bits they were taken of: the knobs rest
  // far more often than they move. An update with init set takes them again.
  uint64_t powersFrom[4];
  double powers[4];
  // What the body blend and the fold take from smoothed Force and Texture and
  // from the damage, once per update instead of every frame: a knob glided
  // down to 0 ends on a subnormal, which the CPU multiplies many times slower.
  double bodyBlend;   // 0.48 + 0.49 Force
  double foldDrive;   // 9 Texture + 2.1
  double foldAmount;  // 0.52 Texture damage
  // Set by every call that processes frames and cleared with the lines, so
  // that a clear of lines nothing has written since (a new record, or a setup
  // followed by activation) skips their 2 MiB; false, as in a new record,
  // means all zero.
  bool linesWritten;
  // Frames that must still write +0 to every line before every slot of every
  // line holds +0 again: the full length after a frame that wrote anything
  // else. Zero, as in a new record or after a clear, means all +0. Whoever
  // writes a line outside the frame functions sets it to kLineLength.
  int32_t dirtyFrames;
  // While frames rest, their control updates leave the loop gains, which only
  // line writes read, to settleRest before the next frame that writes:
  // the gains' inputs besides the target delays and the rate are kept here.
  // Zero, as in a new record, when the gains are up to date.
  bool feedbackDeferred;
  double deferredT60;
  double deferredCells[8];
  // The control period in seconds and the control-rate glide of the knobs,
  // for the sample rate whose bits settledFrom[2] holds.
  double controlStep;
  double smoothingCoef;
  // The LFO's sine at the phase whose bits lfoAheadFrom holds, taken by the
  // update before, for the phase the next one reaches if the rate holds.
  // Zero, as in a new record, is the sine +0 of phase +0.
  uint64_t lfoAheadFrom;
  double lfoAhead;
  // Frames of delay glides at the present targets that resting frames have
  // left to be taken before anything reads the delays or moves the targets:
  // the next control update takes them between its stages, where their chain
  // runs beside its work.
  int32_t owedGlides;
  // Every frame through the whole path, even where a frame at rest would
  // leave the same bits with less work: the reference a test holds the
  // resting frames to. Nothing else sets it.
  bool fullComputation;
};

// Zero-filled, preset 0 loaded, tuned to 48 kHz; null when out of memory.
MaterialEngine* createMaterialEngine();
void destroyMaterialEngine(MaterialEngine* engine);

void setSampleRate(MaterialEngine& engine, double rate);
void resetForProcessing(MaterialEngine& engine);
void clearBuffers(MaterialEngine& engine);
void setEngineParam(MaterialEngine& engine, uint32_t id, double v);

}  // namespace plomir
