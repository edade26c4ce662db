/*
 * Runs one host block through the engine and keeps three views of a parameter in step: what the
 * engine hears, what the host set, and what the editor changed. A block applies a pending state,
 * then the editor's edits, then the host's events, and renders. Afterwards it stores the
 * modulation left by the events, reports values changed by a material pick, and sends the meters.
 * The audio side owns p.modulation and p.reassert, while the main thread reads shownValues,
 * shownMask and meters. The flush call in the parameter extension uses the same helpers without
 * rendering.
 */
#include "clap/clap_process.h"

#include "clap/clap_edits.h"
#include "clap/clap_event_lanes.h"
#include "clap/clap_params.h"
#include "clap/clap_plugin.h"
#include "engine/material_engine.h"
#include "module/numerics.h"
#include "params/param_table.h"
#include "processor/block_runner.h"

namespace plomir {

namespace {

// Fills one side of the block from the host's buffer; false when the buffer
// cannot be used with the sample size the output settled.
template <typename Pointers>
bool takeChannels(const clap::AudioBuffer& buffer, bool doubles, Pointers& channels, int32_t& count) {
  count = 0;
  if (buffer.channelCount > 2) return false;
  void* const* data = doubles ? reinterpret_cast<void* const*>(buffer.data64)
                              : reinterpret_cast<void* const*>(buffer.data32);
  // A missing pointer array is acceptable only for a buffer without channels. An input that has
  // just 32-bit data fails here when the output settled on 64-bit.
  if (!data) return buffer.channelCount == 0;
  count = static_cast<int32_t>(buffer.channelCount);
  for (int32_t ch = 0; ch < count; ++ch) channels[ch] = data[ch];
  return true;
}

void pushValue(const clap::OutputEvents* out, uint32_t time, uint32_t id, double value) {
  if (!out || !out->tryPush) return;
  clap::EventParamValue ev{};
  ev.header.size = sizeof(ev);
  ev.header.time = time;
  ev.header.spaceId = clap::kCoreEventSpace;
  ev.header.type = clap::kEventParamValue;
  ev.paramId = id;
  // In CLAP, -1 is the wildcard for note, port, channel and key, so the value applies to the whole
  // plug-in.
  ev.noteId = -1;
  ev.portIndex = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = value;
  out->tryPush(out, &ev.header);
}

}  // namespace

// Call this after the block's modulation has been stored in p.modulation, since adoptPickedValues
// edits the bases there. The caller takes before once the editor's edits are in, so a pick made in
// the editor is not reported as the host's.
bool reportMaterialPick(ClapPlugin& p, const StateValues& before, const ClapEventLanes& lanes,
                        const clap::OutputEvents* out, uint32_t lastFrame) {
  if (loadStateValue(p.core.currentValues.values[kParamMaterialPreset]) == before.values[kParamMaterialPreset])
    return false;
  uint32_t frame = 0;
  if (!lanes.lastFrameOf(kParamMaterialPreset, frame)) return false;
  adoptPickedValues(p, lanes);
  showModulatedValues(p, p.modulation, p.modulation.mask);
  StateValues after;
  copyShownState(p, after);
  // An event stamped past the block is reported on its last frame: frame 600 in a block of 512
  // becomes 511.
  if (frame > lastFrame) frame = lastFrame;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    uint32_t ignored = 0;
    // The host wrote these parameters itself in this block, so they are not echoed back.
    if (id == kParamMaterialPreset || lanes.lastFrameOf(id, ignored)) continue;
    if (after.values[id] != before.values[id]) pushValue(out, frame, id, normalizedToClap(id, after.values[id]));
  }
  p.rescanPending.store(true);
  if (p.host && p.host->requestCallback) p.host->requestCallback(p.host);
  return true;
}

void adoptPickedValues(ClapPlugin& p, const ClapEventLanes& lanes) {
  // The material's values replace what the modulated parameters held, except
  // where the host set a value of its own at or after the pick; their
  // modulation reaches the engine again from the next block on.
  uint32_t pick = 0;
  if (!lanes.lastFrameOf(kParamMaterialPreset, pick)) return;
  const int32_t k = presetIndexOf(loadStateValue(p.core.currentValues.values[kParamMaterialPreset]));
  double recalled[kEditableParamCount];
  // Normalized values run from 0 to 1, so -1.0 can mark an entry the recall did not write; such a
  // parameter keeps its base.
  for (double& r : recalled) r = -1.0;
  applyMaterialPreset(recalled, k);
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    if (((p.modulation.mask >> id) & 1u) == 0 || recalled[id] == -1.0) continue;
    uint32_t own = 0;
    // With a pick at frame 100, a host value at frame 100 or 140 stays, while one at frame 40
    // gives way to the material's.
    if (lanes.lastFrameOf(id, own) && own >= pick) continue;
    p.modulation.base[id] = recalled[id];
  }
  p.reassert |= p.modulation.mask;
}

void takeEditorEdits(ClapPlugin& p, const clap::OutputEvents* out) {
  // Cleared before the queue is read, so an edit that arrives after the read can ask the host for
  // another call.
  p.flushRequested.store(false);
  EditLanes edits;
  edits.take(p.edits, out);
  if (edits.laneCount() != 0) {
    flushChanges(p.core, &edits);
    takeFlushedValues(p, edits);
  }
  edits.release(p.edits);
}

void takeFlushedValues(ClapPlugin& p, ChangeSource& lanes) {
  const uint32_t mask = p.modulation.mask;
  if (mask == 0) return;
  for (int32_t k = 0; k < lanes.laneCount(); ++k) {
    uint32_t id = 0;
    int32_t count = 0;
    int32_t frame = 0;
    double v = 0.0;
    if (!lanes.lane(k, id, count) || ((mask >> id) & 1u) == 0) continue;
    // The last point of a lane is the value that remains. The two bounds also reject NaN and
    // infinities, and clamp01 brings the rest into range, so 1.2 becomes 1.0.
    if (lanes.point(k, count - 1, frame, v) && v < 1e300 && v > -1e300) p.modulation.base[id] = clamp01(v);
  }
  p.reassert |= mask;
  showModulatedValues(p, p.modulation, mask);
}

void showModulatedValues(ClapPlugin& p, const ClapModulation& m, uint32_t mask) {
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    if ((mask >> id) & 1u) storeStateValue(p.shownValues[id], m.base[id]);
  // The mask is stored after the values because copyShownState reads it first: a bit it sees there
  // has its value already in place.
  p.shownMask.store(mask);
}

void pushMeters(const clap::OutputEvents* out, uint32_t time, double damage, double strain) {
  pushValue(out, time, kParamDamage, damage);
  pushValue(out, time, kParamStrain, strain);
}

int32_t processClapBlock(ClapPlugin& p, const clap::Process& process) {
  if (!p.core.engine || process.audioInputsCount > 1 || process.audioOutputsCount > 1) return clap::kProcessError;
  // The block size promised in activate is the limit; a longer block is refused whole, not split.
  if (process.framesCount > static_cast<uint32_t>(p.core.maxBlockSize)) return clap::kProcessError;
  if ((process.audioInputsCount == 1 && !process.audioInputs) ||
      (process.audioOutputsCount == 1 && !process.audioOutputs)) {
    return clap::kProcessError;
  }
  BlockAudio audio{};
  audio.frames = static_cast<int32_t>(process.framesCount);
  // The output decides the sample size; the ports ask for one size on both.
  const clap::AudioBuffer* out = process.audioOutputsCount == 1 ? process.audioOutputs : nullptr;
  const clap::AudioBuffer* in = process.audioInputsCount == 1 ? process.audioInputs : nullptr;
  audio.doubles = out ? (out->data32 == nullptr && out->data64 != nullptr)
                      : (in && in->data32 == nullptr && in->data64 != nullptr);
  if (in) {
    const void* channels[2] = {nullptr, nullptr};
    if (!takeChannels(*in, audio.doubles, channels, audio.inChannels)) return clap::kProcessError;
    audio.in[0] = channels[0];
    audio.in[1] = channels[1];
  }
  if (out) {
    void* channels[2] = {nullptr, nullptr};
    if (!takeChannels(*out, audio.doubles, channels, audio.outChannels)) return clap::kProcessError;
    audio.out[0] = channels[0];
    audio.out[1] = channels[1];
  }

  MaterialEngine& e = *p.core.engine;
  // A state the main thread loaded reaches the engine before this block's
  // events, and the modulated parameters take its values as theirs.
  const int32_t seq = p.core.appliedSeq;
  applyPendingState(p.core);
  // A changed sequence number shows that a state was applied just now, so the bases must follow
  // the engine's new targets or the old ones would come back with the modulation.
  if (p.core.appliedSeq != seq) {
    for (uint32_t id = 0; id < kEditableParamCount; ++id)
      if ((p.modulation.mask >> id) & 1u) p.modulation.base[id] = e.target[id];
    p.reassert |= p.modulation.mask;
  }
  takeEditorEdits(p, process.outEvents);
  // Parameters without modulation get their base from the engine, so one that is first modulated
  // in this block has a value to start from.
  ClapModulation start = p.modulation;
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    if (((start.mask >> id) & 1u) == 0) start.base[id] = e.target[id];
  ClapEventLanes lanes(process.inEvents, &start, p.reassert & start.mask);
  StateValues before;
  copyShownState(p, before);
  // While the block renders, parameters modulated either before or after it show the host's
  // values. With masks 01 and 10 that is 11; the call after rendering narrows it to 10.
  showModulatedValues(p, lanes.modulationAfter(), start.mask | lanes.modulationAfter().mask);
  BlockResult result{0, 0.0, 0.0, false};
  if (audio.frames == 0) {
    flushChanges(p.core, &lanes);
  } else {
    result = runBlock(p.core, audio, &lanes, PointShape::kStep);
  }
  // Cleared before reportMaterialPick, which may set bits again for the next block.
  p.reassert = 0;
  p.modulation = lanes.modulationAfter();
  showModulatedValues(p, p.modulation, p.modulation.mask);
  // The zero-frame case is split off because framesCount - 1 would wrap to 4294967295.
  reportMaterialPick(p, before, lanes, process.outEvents, audio.frames == 0 ? 0 : process.framesCount - 1);
  if (audio.frames == 0) return clap::kProcessContinue;
  if (out) process.audioOutputs->constantMask = result.silence;
  storeStateValue(p.meters[0], result.damage);
  storeStateValue(p.meters[1], result.strain);
  // Material values are stamped no later than this last frame, so pushing the meters after them
  // keeps the two in time order.
  if (result.rendered) pushMeters(process.outEvents, process.framesCount - 1, result.damage, result.strain);
  return clap::kProcessContinue;
}

}  // namespace plomir
