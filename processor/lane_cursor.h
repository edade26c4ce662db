#pragma once

// One lane of a block while the block runner takes its points, and the rules
// its values follow; the runner's units share them.

#include <emmintrin.h>

#include <cstdint>

#include "engine/stereo_pair.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "processor/block_runner.h"

namespace plomir {

// One lane while a block is processed.
struct LaneCursor {
  int32_t lane;
  int32_t id;
  int32_t pointIndex;
  int32_t pointCount;
  int32_t nextOffset;
  int32_t prevOffset;
  double nextValue;
  double prevValue;
  bool valid;
  // Derived from the fields above whenever a point is taken, so that the
  // frames between points cost one division and no call.
  bool ramps;
  double rampSpan;
  double rampDelta;
  // Read by the engine only in its control update, and the lane's id set by
  // no other lane: its points and ramp wait for the next control update or
  // the block's last frame (see markLazyLanes).
  bool lazy;
  // A lane of Mix or Output: its points and ramp reach the engine as the
  // levels of the frames, never splitting a run of frames.
  bool level;
};

// NaN, the infinities and values as large as 1e300 are no value a host means.
inline bool usableValue(double v) {
  return v < 1e300 && v > -1e300;
}

// The point at c.pointIndex or the first usable one after it becomes the next
// point; false when the lane has no further usable point.
inline bool takeNextPoint(ChangeSource& s, LaneCursor& c) {
  while (c.pointIndex < c.pointCount) {
    int32_t offset = 0;
    double value = 0.0;
    if (!s.point(c.lane, c.pointIndex, offset, value)) return false;
    if (usableValue(value)) {
      c.nextOffset = offset;
      c.nextValue = clamp01(value);
      return true;
    }
    c.pointIndex += 1;
  }
  return false;
}

inline bool isSwitch(int32_t id) {
  return id >= static_cast<int32_t>(kParamHoldShape) && id <= static_cast<int32_t>(kParamMaterialPreset);
}

// Offsets are the host's, anywhere in int32; their differences are taken in
// double, which holds every difference of two int32 values exactly, so they
// cannot overflow and in-block offsets give the same values as before.
inline double offsetSpan(int32_t from, int32_t to) {
  return static_cast<double>(to) - static_cast<double>(from);
}

// Switches jump at their points; with ramps every other parameter ramps from
// the last point (or from its value before the block, at sample -1) to the
// next one.
inline void prepareRamp(LaneCursor& c, bool rampShape) {
  c.ramps = rampShape && c.valid && !isSwitch(c.id) && c.prevOffset < c.nextOffset;
  c.rampSpan = offsetSpan(c.prevOffset, c.nextOffset);
  c.rampDelta = c.nextValue - c.prevValue;
}

inline double rampValue(const LaneCursor& c, int32_t frame) {
  const double t = clamp01(offsetSpan(c.prevOffset, frame) / c.rampSpan);
  return clamp01(c.prevValue + c.rampDelta * t);
}

// What takeDuePoints leaves in the target of a lane of a continuous parameter
// with a point due at frame: setEngineParam stores the clamp01 of what it is
// handed for such a parameter, so only the last point and the ramp after it
// count.
inline double takeContinuousPoints(ChangeSource& s, LaneCursor& c, int32_t frame, bool rampShape) {
  double v = 0.0;
  do {
    v = c.nextValue;
    c.prevValue = c.nextValue;
    c.prevOffset = c.nextOffset;
    c.pointIndex += 1;
    c.valid = takeNextPoint(s, c);
  } while (c.valid && frame >= c.nextOffset);
  prepareRamp(c, rampShape);
  if (c.ramps) {
    const double t = clamp01(offsetSpan(c.prevOffset, frame) / c.rampSpan);
    v = c.prevValue + c.rampDelta * t;
  }
  return clamp01(v);
}

// clamp01 of a finite pair: max(+0, x) keeps -0 as clamp01 does, since
// maxpd gives its second operand unless the first is greater.
inline StereoPair clampFinitePair01(StereoPair x) {
  const __m128d low = _mm_max_pd(_mm_setzero_pd(), reinterpret_cast<__m128d>(x));
  return reinterpret_cast<StereoPair>(_mm_min_pd(_mm_set1_pd(1.0), low));
}

}  // namespace plomir
