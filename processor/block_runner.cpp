#include "processor/block_runner.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <type_traits>

#include "engine/material_engine.h"
#include "engine/stereo_pair.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "processor/lane_cursor.h"
#include "processor/level_lanes.h"

namespace plomir {

namespace {

constexpr int kMaxCursors = kMaxRunnerLanes;

bool usableLane(ChangeSource& s, int32_t lane, uint32_t& id, int32_t& pointCount) {
  if (!s.lane(lane, id, pointCount)) return false;
  return id < kEditableParamCount && pointCount >= 1;
}

// The value of a lane's last point, when it is usable.
bool lastValue(ChangeSource& s, int32_t lane, int32_t pointCount, double& value) {
  int32_t offset = 0;
  double v = 0.0;
  if (!s.point(lane, pointCount - 1, offset, v) || !usableValue(v)) return false;
  value = v;
  return true;
}

// Without an engine only the last value of each lane matters; it lands in
// currentValues, from which the engine is built later. Only the values a
// change sets are written, so a state loaded meanwhile keeps the others.
void flushWithoutEngine(PluginCore& core, ChangeSource& s) {
  int32_t n = s.laneCount();
  if (n > kMaxChangeLanes) n = kMaxChangeLanes;
  double* current = core.currentValues.values;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t index = 0; index < n; ++index) {
      uint32_t id = 0;
      int32_t count = 0;
      if (!usableLane(s, index, id, count)) continue;
      if ((id == kParamMaterialPreset) != (pass == 0)) continue;
      double value = 0.0;
      if (!lastValue(s, index, count, value)) continue;
      const double v = snapParamValue(id, value);
      if (id != kParamMaterialPreset) {
        storeStateValue(current[id], v);
        continue;
      }
      // As in the engine: the material already selected is no new pick.
      if (v == loadStateValue(current[kParamMaterialPreset])) continue;
      // The preset's values, marked against a value no parameter can hold.
      double recalled[kEditableParamCount];
      for (double& r : recalled) r = -1.0;
      applyMaterialPreset(recalled, presetIndexOf(v));
      for (uint32_t k = 0; k < kEditableParamCount; ++k)
        if (recalled[k] != -1.0) storeStateValue(current[k], recalled[k]);
      // A pick repairs the material, as in the engine: cells, bend position
      // and bend velocity start flat.
      for (int k = static_cast<int>(kEditableParamCount); k < kStateValueCount; ++k) storeStateValue(current[k], 0.0);
    }
  }
}

int collectCursors(const MaterialEngine& e, ChangeSource* changes, LaneCursor* cursors, bool rampShape) {
  if (!changes) return 0;
  const int32_t n = changes->laneCount();
  int count = 0;
  for (int32_t index = 0; index < n && index < kMaxChangeLanes && count < kMaxCursors; ++index) {
    uint32_t id = 0;
    int32_t points = 0;
    if (!usableLane(*changes, index, id, points)) continue;
    LaneCursor& c = cursors[count++];
    c.lane = index;
    c.id = static_cast<int32_t>(id);
    c.pointCount = points;
    c.pointIndex = 0;
    c.prevOffset = -1;
    c.prevValue = e.target[c.id];
    c.valid = takeNextPoint(*changes, c);
    prepareRamp(c, rampShape);
  }
  // A preset recall goes first so that the other changes of the same sample
  // override the values it brings.
  for (int k = 1; k < count; ++k) {
    if (cursors[k].id != kParamMaterialPreset) continue;
    const LaneCursor preset = cursors[k];
    for (int j = k; j > 0; --j) cursors[j] = cursors[j - 1];
    cursors[0] = preset;
    break;
  }
  return count;
}

// Takes every point due at or before frame, in order, then sets the ramp
// value for the frame.
void takeDuePoints(MaterialEngine& e, ChangeSource& s, LaneCursor& c, int32_t frame, bool rampShape) {
  while (frame >= c.nextOffset) {
    setEngineParam(e, static_cast<uint32_t>(c.id), c.nextValue);
    c.prevValue = c.nextValue;
    c.prevOffset = c.nextOffset;
    c.pointIndex += 1;
    c.valid = takeNextPoint(s, c);
    if (!c.valid) break;
  }
  prepareRamp(c, rampShape);
  if (c.ramps) {
    const double t = clamp01(offsetSpan(c.prevOffset, frame) / c.rampSpan);
    setEngineParam(e, static_cast<uint32_t>(c.id), c.prevValue + c.rampDelta * t);
  }
}

// The engine reads the targets of Mix and Output on every sample, every other
// target only in its control update, which runs inside the processSample call
// of every 32nd sample since the last clear. So the lanes of Mix and Output
// reach the engine as per-frame levels of the runs of frames (see runLevels),
// and every other ramp is written before a control update and after the
// block's last frame (for publishState and the next block's ramps). The engine
// sees exactly the values that a write of every ramp on every frame would give
// it.
inline bool readEverySample(int32_t id) {
  return id == static_cast<int32_t>(kParamMix) || id == static_cast<int32_t>(kParamOutput);
}

// The same holds for the points of such a parameter: nothing reads its target
// between two control updates, so its points and ramp are taken at the next
// control update or the block's last frame with the same result as at their
// own frames. Two lanes of one id
// take their points in turns, and a preset pick overwrites the targets: a
// block with either keeps its lanes exact, except for the one preset lane
// that goes first, before which the waiting points are taken (see
// applySplitLanes). A pick leaves Mix and Output alone, so their lanes ride
// as levels in every block.
void markLazyLanes(LaneCursor* cursors, int count) {
  int lanesOf[kEditableParamCount] = {};
  for (int k = 0; k < count; ++k) lanesOf[cursors[k].id] += 1;
  const bool onePick = lanesOf[kParamMaterialPreset] <= 1;
  for (int k = 0; k < count; ++k) {
    LaneCursor& c = cursors[k];
    c.level = readEverySample(c.id);
    c.lazy = onePick && !isSwitch(c.id) && !c.level && lanesOf[c.id] == 1;
  }
}

inline void writeRamp(MaterialEngine& e, const LaneCursor& c, int32_t frame) {
  // A ramp value between two clamped points needs only the clamp that
  // setEngineParam applies to a continuous parameter.
  e.target[c.id] = rampValue(c, frame);
}

// What the control updates need of the lazy lanes, packed so that the few
// cache lines they take stay in place while the frames between them run: the
// frame the next point falls due (never, once the lane has none) and the
// ramp. One entry past the lanes holds no ramp, for a lane without a partner.
struct LazyRamps {
  int count;
  int8_t cursor[kMaxCursors];
  int32_t id[kMaxCursors + 1];
  // Whole groups of four, never due past count, for the due check.
  alignas(16) int32_t nextDue[kMaxCursors];
  int32_t prevOffset[kMaxCursors + 1];
  bool ramps[kMaxCursors + 1];
  double span[kMaxCursors + 1];
  double prev[kMaxCursors + 1];
  double delta[kMaxCursors + 1];
};

inline void syncLazy(LazyRamps& z, int n, const LaneCursor& c) {
  z.nextDue[n] = c.valid ? c.nextOffset : 0x7FFFFFFF;
  z.prevOffset[n] = c.prevOffset;
  z.ramps[n] = c.ramps;
  // A span of 1 where there is no ramp keeps the quotient that is not used
  // finite.
  z.span[n] = c.ramps ? c.rampSpan : 1.0;
  z.prev[n] = c.prevValue;
  z.delta[n] = c.rampDelta;
}

// The lanes of a block by how they reach the engine, each list in table
// order.
struct CursorSchedule {
  int32_t nextDue;  // the earliest frame at which a point of a lane that splits runs falls due
  int levelCount;   // Mix and Output lanes
  int splitCount;   // the others: switches, picks, lanes sharing an id
  int8_t level[kMaxCursors];
  int8_t split[kMaxCursors];
  LazyRamps lazy;
};

void refreshDue(const LaneCursor* cursors, CursorSchedule& s) {
  s.nextDue = 0x7FFFFFFF;
  for (int n = 0; n < s.splitCount; ++n) {
    const LaneCursor& c = cursors[s.split[n]];
    if (c.valid && c.nextOffset < s.nextDue) s.nextDue = c.nextOffset;
  }
}

void schedule(const LaneCursor* cursors, int count, CursorSchedule& s) {
  s.levelCount = 0;
  s.splitCount = 0;
  LazyRamps& z = s.lazy;
  z.count = 0;
  for (int k = 0; k < count; ++k) {
    const LaneCursor& c = cursors[k];
    if (!c.valid) continue;
    if (c.level) {
      s.level[s.levelCount++] = static_cast<int8_t>(k);
    } else if (c.lazy) {
      z.cursor[z.count] = static_cast<int8_t>(k);
      z.id[z.count] = c.id;
      syncLazy(z, z.count, c);
      z.count += 1;
    } else {
      s.split[s.splitCount++] = static_cast<int8_t>(k);
    }
  }
  for (int n = z.count; n < kMaxCursors; ++n) z.nextDue[n] = 0x7FFFFFFF;
  z.id[z.count] = 0;
  z.prevOffset[z.count] = 0;
  z.ramps[z.count] = false;
  z.span[z.count] = 1.0;
  z.prev[z.count] = 0.0;
  z.delta[z.count] = 0.0;
  refreshDue(cursors, s);
}

// The cursors of one block, with what they are read from.
struct CursorSet {
  ChangeSource* source;
  LaneCursor* cursors;
  int count;
  bool rampShape;
};

// The lazy lanes at a control update or the block's last frame. Their ids are
// theirs alone, so their order among the other lanes does not matter, but for
// a pick, which goes first. The due points go first; then every ramp, two
// lanes in the lanes of one register, each what rampValue computes (a ramp
// whose point was just taken again, to the same bits): a lane's last point
// was taken at frame or earlier (or it is the value before the block, at -1)
// and its next one lies ahead, so the span is at least 0 and below the
// ramp's, its quotient in [0, 1), which clamp01 keeps; what follows is
// finite, from clamped points.
void applyLazy(MaterialEngine& e, const CursorSet& set, LazyRamps& z, int32_t frame) {
  // Which lanes have a point due, four lanes to a compare: a branch per lane
  // on whether its point is due, a coin toss, cost more than the rest.
  static_assert(kMaxCursors % 4 == 0 && kMaxCursors <= 64);
  const __m128i now = _mm_set1_epi32(frame);
  uint64_t due = 0;
  for (int n = 0; n < z.count; n += 4) {
    const __m128i ahead = _mm_cmpgt_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(&z.nextDue[n])), now);
    due |= static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(ahead)) & 15) << n;
  }
  while (due != 0) {
    const int n = std::countr_zero(due);
    due &= due - 1;
    LaneCursor& c = set.cursors[z.cursor[n]];
    e.target[c.id] = takeContinuousPoints(*set.source, c, frame, set.rampShape);
    syncLazy(z, n, c);
  }
  const StereoPair at = {static_cast<double>(frame), static_cast<double>(frame)};
  for (int n = 0; n < z.count; n += 2) {
    const StereoPair from = {static_cast<double>(z.prevOffset[n]), static_cast<double>(z.prevOffset[n + 1])};
    const StereoPair t = (at - from) / loadPair(&z.span[n]);
    const StereoPair v = clampFinitePair01(loadPair(&z.prev[n]) + loadPair(&z.delta[n]) * t);
    if (z.ramps[n]) e.target[z.id[n]] = v[0];
    if (z.ramps[n + 1]) e.target[z.id[n + 1]] = v[1];
  }
}

// The lanes that split runs, in table order: due points first, then the ramp
// value. A pick due at frame follows the points the lazy lanes would have
// taken before it.
void applySplitLanes(MaterialEngine& e, const CursorSet& set, int32_t frame, CursorSchedule& s) {
  if (set.count > 0 && set.cursors[0].id == static_cast<int32_t>(kParamMaterialPreset) && set.cursors[0].valid &&
      frame >= set.cursors[0].nextOffset && frame > 0) {
    LazyRamps& z = s.lazy;
    for (int n = 0; n < z.count; ++n) {
      if (frame - 1 < z.nextDue[n]) continue;
      LaneCursor& c = set.cursors[z.cursor[n]];
      takeDuePoints(e, *set.source, c, frame - 1, set.rampShape);
      syncLazy(z, n, c);
    }
  }
  for (int n = 0; n < s.splitCount; ++n) {
    LaneCursor& c = set.cursors[s.split[n]];
    if (!c.valid) continue;
    if (frame >= c.nextOffset) {
      takeDuePoints(e, *set.source, c, frame, set.rampShape);
    } else if (c.ramps) {
      writeRamp(e, c, frame);
    }
  }
  refreshDue(set.cursors, s);
}

// Every lane but the levels before the frame at a run's start: the lanes that
// split runs, then the lazy lanes where they are due (lazyToo: a control
// update or the block's last frame).
inline void applyCursors(MaterialEngine& e, const CursorSet& set, int32_t frame, bool lazyToo, CursorSchedule& s) {
  if (lazyToo || frame >= s.nextDue) applySplitLanes(e, set, frame, s);
  if (lazyToo) applyLazy(e, set, s.lazy, frame);
}

// Frames handed to the engine at once: one control period.
constexpr int32_t kMaxRun = 32;

// Whether samples [from, from + count) of a channel are all +0 (a -0 is
// sound); a null channel is silent.
template <typename Sample>
bool silentSamples(const Sample* channel, int32_t from, int32_t count) {
  if (!channel) return true;
  using Bits = std::conditional_t<sizeof(Sample) == 8, uint64_t, uint32_t>;
  Bits any = 0;
  for (int32_t k = 0; k < count; ++k) any |= std::bit_cast<Bits>(channel[from + k]);
  return any == 0;
}

template <typename Sample>
uint64_t renderFrames(PluginCore& core, const BlockAudio& audio, const CursorSet& set) {
  MaterialEngine& e = *core.engine;
  const Sample* in[2] = {static_cast<const Sample*>(audio.in[0]), static_cast<const Sample*>(audio.in[1])};
  Sample* out[2] = {static_cast<Sample*>(audio.out[0]), static_cast<Sample*>(audio.out[1])};
  const int32_t inChannels = audio.inChannels;
  const int32_t outChannels = audio.outChannels;
  const bool outputOn = core.outputActive;
  uint64_t silence = (outChannels >= 1 ? 1u : 0u) | (outChannels >= 2 ? 2u : 0u);
  const int32_t frames = audio.frames;
  const int32_t last = frames - 1;
  const int cursorCount = set.count;
  CursorSchedule plan;
  schedule(set.cursors, cursorCount, plan);

  auto input = [&in, inChannels](int32_t i, double (&frame)[2]) {
    frame[0] = 0.0;
    frame[1] = 0.0;
    if (inChannels >= 1) {
      frame[0] = in[0] ? static_cast<double>(in[0][i]) : 0.0;
      frame[1] = frame[0];
      if (inChannels >= 2) frame[1] = in[1] ? static_cast<double>(in[1][i]) : 0.0;
    }
  };
  auto output = [&out, outChannels, &silence, outputOn](int32_t i, const StereoSample& y) {
    if (outChannels == 1) {
      const double v = outputOn ? (y.left + y.right) / 2.0 : 0.0;
      if (out[0]) out[0][i] = static_cast<Sample>(v);
      if (v != 0.0) silence &= ~uint64_t(1);
    } else if (outChannels == 2) {
      const double l = outputOn ? y.left : 0.0;
      const double r = outputOn ? y.right : 0.0;
      if (out[0]) out[0][i] = static_cast<Sample>(l);
      if (out[1]) out[1][i] = static_cast<Sample>(r);
      if (l != 0.0) silence &= ~uint64_t(1);
      if (r != 0.0) silence &= ~uint64_t(2);
    }
  };

  // Whether the last frame started a run, and so had every lane applied
  // before it.
  bool lastApplied = false;
  // Runs the engine rested whole give +0 out, as the frames would convert it,
  // and keep the silence bits: the frames from restedFrom on (-1: none) get
  // their zeros together, so that a long rest costs one fill per channel.
  int32_t restedFrom = -1;
  auto writeRested = [&out, outChannels, &restedFrom](int32_t end) {
    if (restedFrom < 0) return;
    for (int32_t c = 0; c < outChannels; ++c)
      if (out[c]) std::fill(out[c] + restedFrom, out[c] + end, Sample(0));
    restedFrom = -1;
  };
  int32_t i = 0;
  while (i < frames) {
    const uint32_t counter = static_cast<uint32_t>(e.sampleCounter);
    if (cursorCount > 0) applyCursors(e, set, i, (counter & 31u) == 0u || i == last, plan);
    lastApplied = i == last;
    // Frames go through the engine together for as long as nothing has to
    // reach the engine between them.
    int32_t run = frames - i < kMaxRun ? frames - i : kMaxRun;
    if (cursorCount > 0) {
      // Up to the next due point or the next control update, whichever comes
      // first, and at least the one frame.
      const int32_t untilUpdate = 32 - static_cast<int32_t>(counter & 31u);
      if (untilUpdate < run) run = untilUpdate;
      if (plan.nextDue - i < run) run = plan.nextDue - i;
      if (run < 1) run = 1;
    }
    // Input of +0 alone, in every channel that counts, reaches the engine as
    // silence: it neither copies nor scans it again.
    double x[kMaxRun][2];
    const bool silentIn = silentSamples(inChannels >= 1 ? in[0] : nullptr, i, run) &&
                          silentSamples(inChannels >= 2 ? in[1] : nullptr, i, run);
    if (!silentIn)
      for (int32_t k = 0; k < run; ++k) input(i + k, x[k]);
    StereoSample y[kMaxRun];
    double levels[kMaxRun][2];
    const bool withLevels = cursorCount > 0 && plan.levelCount > 0;
    if (withLevels) {
      const double before[2] = {e.target[kParamMix], e.target[kParamOutput]};
      runLevels(*set.source, set.cursors, plan.level, plan.levelCount, set.rampShape, before, i, run, levels);
    }
    if (processRun(e, silentIn ? nullptr : x, y, run, withLevels ? levels : nullptr)) {
      if (restedFrom < 0) restedFrom = i;
    } else {
      writeRested(i);
      for (int32_t k = 0; k < run; ++k) output(i + k, y[k]);
    }
    i += run;
  }
  writeRested(frames);
  // Inside a run the last frame read none of the targets the lanes still owe
  // it: no point of a lane that splits runs fell due there and it ran no
  // control update; what the lazy lanes and the ramps of the others write at
  // it now is what they would have written before it.
  if (cursorCount > 0 && !lastApplied) applyCursors(e, set, last, true, plan);
  return silence;
}

}  // namespace

void flushChanges(PluginCore& core, ChangeSource* changes) {
  if (!core.engine) {
    if (changes) flushWithoutEngine(core, *changes);
    return;
  }
  MaterialEngine& e = *core.engine;
  applyPendingState(core);
  LaneCursor cursors[kMaxCursors] = {};
  const int count = collectCursors(e, changes, cursors, false);
  for (int k = 0; k < count; ++k) {
    double value = 0.0;
    if (lastValue(*changes, cursors[k].lane, cursors[k].pointCount, value)) {
      setEngineParam(e, static_cast<uint32_t>(cursors[k].id), value);
    }
  }
  publishState(core);
}

BlockResult runBlock(PluginCore& core, const BlockAudio& audio, ChangeSource* changes, PointShape shape) {
  BlockResult result{0, 0.0, 0.0, false};
  if (!core.engine || audio.frames <= 0) {
    flushChanges(core, changes);
    return result;
  }
  MaterialEngine& e = *core.engine;
  applyPendingState(core);
  const bool rampShape = shape == PointShape::kRampFromPrevious;
  LaneCursor cursors[kMaxCursors] = {};
  const int count = collectCursors(e, changes, cursors, rampShape);
  markLazyLanes(cursors, count);
  const CursorSet set{changes, cursors, count, rampShape};
  result.silence = audio.doubles ? renderFrames<double>(core, audio, set) : renderFrames<float>(core, audio, set);
  result.damage = e.damage;
  result.strain = (e.shape.bendPosition + 1.0) / 2.0;
  result.rendered = true;
  publishState(core);
  return result;
}

}  // namespace plomir
