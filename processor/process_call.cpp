#include "processor/process_call.h"

#include "engine/material_engine.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "processor/state_handover.h"

namespace plomir {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One input parameter queue while a block is processed.
struct QueueCursor {
  IParamValueQueue* queue;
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
};

constexpr int kMaxCursors = 40;
// No real host hands over this many queues in one block; the bound keeps a
// count that lies (with null or unusable queues behind it) from stalling the
// audio thread.
constexpr int32 kMaxQueues = 4096;

bool usableQueue(IParamValueQueue* q, uint32_t& id, int32& pointCount) {
  if (!q) return false;
  id = q->getParameterId();
  if (id >= kEditableParamCount) return false;
  pointCount = q->getPointCount();
  return pointCount >= 1;
}

// Without an engine only the last value of each queue matters; it lands in
// currentValues, from which the engine is built later. Only the values a
// change sets are written, so a state loaded meanwhile keeps the others.
void flushWithoutEngine(MaterialProcessor& p, IParameterChanges* changes) {
  if (!changes) return;
  int32 n = changes->getParameterCount();
  if (n > kMaxQueues) n = kMaxQueues;
  double* current = p.currentValues.values;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32 index = 0; index < n; ++index) {
      IParamValueQueue* q = changes->getParameterData(index);
      uint32_t id = 0;
      int32 count = 0;
      if (!usableQueue(q, id, count)) continue;
      if ((id == kParamMaterialPreset) != (pass == 0)) continue;
      int32 offset = 0;
      double value = 0.0;
      if (q->getPoint(count - 1, offset, value) != kResultOk) continue;
      if (!(value < 1e300 && value > -1e300)) continue;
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
    }
  }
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

// Switches jump at their points; every other parameter ramps from the last
// point (or from its value before the block, at sample -1) to the next one.
inline void prepareRamp(QueueCursor& c) {
  c.ramps = c.valid && !isSwitch(c.id) && c.prevOffset < c.nextOffset;
  c.rampSpan = offsetSpan(c.prevOffset, c.nextOffset);
  c.rampDelta = c.nextValue - c.prevValue;
}

int collectCursors(const MaterialEngine& e, IParameterChanges* changes, QueueCursor* cursors) {
  if (!changes) return 0;
  const int32 n = changes->getParameterCount();
  int count = 0;
  for (int32 index = 0; index < n && index < kMaxQueues && count < kMaxCursors; ++index) {
    IParamValueQueue* q = changes->getParameterData(index);
    uint32_t id = 0;
    int32 points = 0;
    if (!usableQueue(q, id, points)) continue;
    QueueCursor& c = cursors[count++];
    c.queue = q;
    c.id = static_cast<int32_t>(id);
    c.pointCount = points;
    c.pointIndex = 0;
    c.prevOffset = -1;
    c.prevValue = e.target[c.id];
    int32 offset = 0;
    double value = 0.0;
    c.valid = q->getPoint(0, offset, value) == kResultOk;
    c.nextOffset = offset;
    c.nextValue = clamp01(value);
    prepareRamp(c);
  }
  // A preset recall goes first so that the other changes of the same sample
  // override the values it brings.
  for (int k = 1; k < count; ++k) {
    if (cursors[k].id != kParamMaterialPreset) continue;
    const QueueCursor preset = cursors[k];
    for (int j = k; j > 0; --j) cursors[j] = cursors[j - 1];
    cursors[0] = preset;
    break;
  }
  return count;
}

// Takes every point due at or before frame, in order, then sets the ramp
// value for the frame.
void takeDuePoints(MaterialEngine& e, QueueCursor& c, int32_t frame) {
  while (frame >= c.nextOffset) {
    setEngineParam(e, static_cast<uint32_t>(c.id), c.nextValue);
    c.prevValue = c.nextValue;
    c.prevOffset = c.nextOffset;
    c.pointIndex += 1;
    if (c.pointIndex >= c.pointCount) {
      c.valid = false;
      break;
    }
    int32 offset = 0;
    double value = 0.0;
    c.valid = c.queue->getPoint(c.pointIndex, offset, value) == kResultOk;
    if (!c.valid) break;
    c.nextOffset = offset;
    c.nextValue = clamp01(value);
  }
  prepareRamp(c);
  if (c.ramps) {
    const double t = clamp01(offsetSpan(c.prevOffset, frame) / c.rampSpan);
    setEngineParam(e, static_cast<uint32_t>(c.id), c.prevValue + c.rampDelta * t);
  }
}

// The engine reads the targets of Mix and Output on every sample, every other
// target only in its control update, which runs inside the processSample call
// of every 32nd sample since the last clear. So on most frames only due points
// and the ramps of Mix and Output need work; every other ramp is written
// before a control update and on the block's last frame (for publishState and
// the next block's ramps). The engine sees exactly the values that a write of
// every ramp on every frame would give it.
inline bool readEverySample(int32_t id) {
  return id == static_cast<int32_t>(kParamMix) || id == static_cast<int32_t>(kParamOutput);
}

inline void writeRamp(MaterialEngine& e, const QueueCursor& c, int32_t frame) {
  // A ramp value between two clamped points needs only the clamp that
  // setEngineParam applies to a continuous parameter.
  const double t = clamp01(offsetSpan(c.prevOffset, frame) / c.rampSpan);
  e.target[c.id] = clamp01(c.prevValue + c.rampDelta * t);
}

struct CursorSchedule {
  int32_t nextDue;           // the earliest frame at which some point falls due
  int everySampleCount;      // cursors that ramp Mix or Output, in table order
  int8_t everySample[kMaxCursors];
};

void schedule(const QueueCursor* cursors, int count, CursorSchedule& s) {
  s.nextDue = 0x7FFFFFFF;
  s.everySampleCount = 0;
  for (int k = 0; k < count; ++k) {
    const QueueCursor& c = cursors[k];
    if (!c.valid) continue;
    if (c.nextOffset < s.nextDue) s.nextDue = c.nextOffset;
    if (c.ramps && readEverySample(c.id)) s.everySample[s.everySampleCount++] = static_cast<int8_t>(k);
  }
}

// Every cursor in table order: due points first, then the ramp value.
void applyAllCursors(MaterialEngine& e, QueueCursor* cursors, int count, int32_t frame, CursorSchedule& s) {
  for (int k = 0; k < count; ++k) {
    QueueCursor& c = cursors[k];
    if (!c.valid) continue;
    if (frame >= c.nextOffset) {
      takeDuePoints(e, c, frame);
    } else if (c.ramps) {
      writeRamp(e, c, frame);
    }
  }
  schedule(cursors, count, s);
}

inline void applyCursors(MaterialEngine& e, QueueCursor* cursors, int count, int32_t frame, bool allRamps,
                         CursorSchedule& s) {
  if (allRamps || frame >= s.nextDue) {
    applyAllCursors(e, cursors, count, frame, s);
    return;
  }
  for (int k = 0; k < s.everySampleCount; ++k) writeRamp(e, cursors[s.everySample[k]], frame);
}

// The host's buffers for one block, resolved once: a null input pointer reads
// as silence, a null output pointer is skipped.
template <typename Sample>
struct BlockBuffers {
  const Sample* in[2];
  int32 inChannels;
  Sample* out[2];
  int32 outChannels;
};

template <typename Sample>
Sample** channelsOf(const AudioBusBuffers& bus) {
  if constexpr (sizeof(Sample) == sizeof(Sample64)) {
    return reinterpret_cast<Sample**>(bus.channelBuffers64);
  } else {
    return reinterpret_cast<Sample**>(bus.channelBuffers32);
  }
}

template <typename Sample>
BlockBuffers<Sample> resolveBuffers(const MaterialProcessor& p, const ProcessData& data) {
  BlockBuffers<Sample> b{{nullptr, nullptr}, 0, {nullptr, nullptr}, 0};
  if (data.numInputs >= 1 && data.inputs && p.inputActive) {
    const AudioBusBuffers& bus = data.inputs[0];
    b.inChannels = bus.numChannels > 0 ? bus.numChannels : 0;
    Sample** channels = channelsOf<Sample>(bus);
    for (int32 ch = 0; ch < b.inChannels; ++ch) {
      const bool silent = (bus.silenceFlags >> ch) & 1u;
      b.in[ch] = (silent || !channels) ? nullptr : channels[ch];
    }
  }
  const AudioBusBuffers& bus = data.outputs[0];
  b.outChannels = bus.numChannels;
  Sample** channels = channelsOf<Sample>(bus);
  for (int32 ch = 0; ch < b.outChannels; ++ch) b.out[ch] = channels ? channels[ch] : nullptr;
  return b;
}

// True when applying the cursors at frame would change nothing: no point
// falls due, no Mix or Output ramp runs, no control update comes and the
// block's last frame is still ahead.
inline bool cursorsRestAt(const CursorSchedule& plan, int32_t frame, int32_t last, uint32_t counterAtFrame) {
  return plan.everySampleCount == 0 && frame < plan.nextDue && frame != last && (counterAtFrame & 31u) != 0u;
}

// Frames handed to the engine at once: one control period.
constexpr int32 kMaxRun = 32;

template <typename Sample>
uint64 renderFrames(MaterialProcessor& p, const ProcessData& data, QueueCursor* cursors, int cursorCount) {
  MaterialEngine& e = *p.engine;
  const BlockBuffers<Sample> b = resolveBuffers<Sample>(p, data);
  const bool outputOn = p.outputActive;
  uint64 silence = (b.outChannels >= 1 ? 1u : 0u) | (b.outChannels >= 2 ? 2u : 0u);
  const int32 last = data.numSamples - 1;
  CursorSchedule plan;
  schedule(cursors, cursorCount, plan);

  auto input = [&b](int32 i, double (&frame)[2]) {
    frame[0] = 0.0;
    frame[1] = 0.0;
    if (b.inChannels >= 1) {
      frame[0] = b.in[0] ? static_cast<double>(b.in[0][i]) : 0.0;
      frame[1] = frame[0];
      if (b.inChannels >= 2) frame[1] = b.in[1] ? static_cast<double>(b.in[1][i]) : 0.0;
    }
  };
  auto output = [&b, &silence, outputOn](int32 i, const StereoSample& y) {
    if (b.outChannels == 1) {
      const double v = outputOn ? (y.left + y.right) / 2.0 : 0.0;
      if (b.out[0]) b.out[0][i] = static_cast<Sample>(v);
      if (v != 0.0) silence &= ~uint64(1);
    } else if (b.outChannels == 2) {
      const double l = outputOn ? y.left : 0.0;
      const double r = outputOn ? y.right : 0.0;
      if (b.out[0]) b.out[0][i] = static_cast<Sample>(l);
      if (b.out[1]) b.out[1][i] = static_cast<Sample>(r);
      if (l != 0.0) silence &= ~uint64(1);
      if (r != 0.0) silence &= ~uint64(2);
    }
  };

  int32 i = 0;
  while (i < data.numSamples) {
    const uint32_t counter = static_cast<uint32_t>(e.sampleCounter);
    if (cursorCount > 0) applyCursors(e, cursors, cursorCount, i, (counter & 31u) == 0u || i == last, plan);
    // Frames go through the engine together for as long as nothing has to
    // reach the engine between them.
    int32 run = 1;
    while (run < kMaxRun && i + run < data.numSamples &&
           (cursorCount == 0 || cursorsRestAt(plan, i + run, last, counter + static_cast<uint32_t>(run)))) {
      ++run;
    }
    double in[kMaxRun][2];
    for (int32 k = 0; k < run; ++k) input(i + k, in[k]);
    StereoSample y[kMaxRun];
    processFrames(e, in, y, run);
    for (int32 k = 0; k < run; ++k) output(i + k, y[k]);
    i += run;
  }
  return silence;
}

void reportMeters(const MaterialEngine& e, IParameterChanges* changes, int32 lastSample) {
  if (!changes) return;
  for (ParamID id : {ParamID(kParamDamage), ParamID(kParamStrain)}) {
    int32 index = 0;
    IParamValueQueue* q = changes->addParameterData(id, index);
    if (!q) continue;
    const double value = id == kParamDamage ? e.damage : (e.shape.bendPosition + 1.0) / 2.0;
    int32 pointIndex = 0;
    q->addPoint(lastSample, value, pointIndex);
  }
}

}  // namespace

tresult processBlock(MaterialProcessor& p, ProcessData& data) {
  if (!p.initialized) return kInvalidArgument;
  if (data.numSamples < 0 || data.numInputs < 0 || static_cast<uint32>(data.numInputs | data.numOutputs) > 1u ||
      (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64)) {
    return kInvalidArgument;
  }
  if (data.numSamples > 0) {
    if (!p.setupDone || data.numSamples > p.maxBlockSize || data.symbolicSampleSize != p.sampleSize) {
      return kInvalidArgument;
    }
    if (!p.engine) return kResultFalse;
  }
  if (!p.engine) {
    flushWithoutEngine(p, data.inputParameterChanges);
    return kResultOk;
  }

  MaterialEngine& e = *p.engine;
  applyPendingState(p);
  QueueCursor cursors[kMaxCursors] = {};
  const int cursorCount = collectCursors(e, data.inputParameterChanges, cursors);

  if (data.numSamples == 0) {
    for (int k = 0; k < cursorCount; ++k) {
      int32 offset = 0;
      double value = 0.0;
      if (cursors[k].queue->getPoint(cursors[k].pointCount - 1, offset, value) == kResultOk) {
        setEngineParam(e, static_cast<uint32_t>(cursors[k].id), value);
      }
    }
    publishState(p);
    return kResultOk;
  }
  if (data.numOutputs < 1 || !data.outputs) {
    publishState(p);
    return kResultOk;
  }
  if (static_cast<uint32>(data.outputs[0].numChannels) > 2u) return kInvalidArgument;
  if (data.numInputs >= 1 && data.inputs && data.inputs[0].numChannels > 2) return kInvalidArgument;

  const uint64 silence = data.symbolicSampleSize == kSample64
                             ? renderFrames<Sample64>(p, data, cursors, cursorCount)
                             : renderFrames<Sample32>(p, data, cursors, cursorCount);
  data.outputs[0].silenceFlags = silence;
  reportMeters(e, data.outputParameterChanges, data.numSamples - 1);
  publishState(p);
  return kResultOk;
}

}  // namespace plomir
