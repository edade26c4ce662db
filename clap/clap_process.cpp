#include "clap/clap_process.h"

#include "clap/clap_event_lanes.h"
#include "clap/clap_params.h"
#include "clap/clap_plugin.h"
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
  ev.noteId = -1;
  ev.portIndex = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = value;
  out->tryPush(out, &ev.header);
}

}  // namespace

void reportMaterialPick(ClapPlugin& p, const StateValues& before, const ClapEventLanes& lanes,
                        const clap::OutputEvents* out, uint32_t lastFrame) {
  StateValues after;
  copyCurrentState(p.core, after);
  if (after.values[kParamMaterialPreset] == before.values[kParamMaterialPreset]) return;
  uint32_t frame = 0;
  if (!lanes.lastFrameOf(kParamMaterialPreset, frame)) return;
  if (frame > lastFrame) frame = lastFrame;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    uint32_t ignored = 0;
    if (id == kParamMaterialPreset || lanes.lastFrameOf(id, ignored)) continue;
    if (after.values[id] != before.values[id]) pushValue(out, frame, id, normalizedToClap(id, after.values[id]));
  }
  p.rescanPending.store(true);
  if (p.host && p.host->requestCallback) p.host->requestCallback(p.host);
}

void pushMeters(const clap::OutputEvents* out, uint32_t time, double damage, double strain) {
  pushValue(out, time, kParamDamage, damage);
  pushValue(out, time, kParamStrain, strain);
}

int32_t processClapBlock(ClapPlugin& p, const clap::Process& process) {
  if (!p.core.engine || process.audioInputsCount > 1 || process.audioOutputsCount > 1) return clap::kProcessError;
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

  ClapEventLanes lanes(process.inEvents);
  StateValues before;
  copyCurrentState(p.core, before);
  if (audio.frames == 0) {
    flushChanges(p.core, &lanes);
    reportMaterialPick(p, before, lanes, process.outEvents, 0);
    return clap::kProcessContinue;
  }
  const BlockResult result = runBlock(p.core, audio, &lanes, PointShape::kStep);
  reportMaterialPick(p, before, lanes, process.outEvents, process.framesCount - 1);
  if (out) process.audioOutputs->constantMask = result.silence;
  storeStateValue(p.meters[0], result.damage);
  storeStateValue(p.meters[1], result.strain);
  if (result.rendered) pushMeters(process.outEvents, process.framesCount - 1, result.damage, result.strain);
  return clap::kProcessContinue;
}

}  // namespace plomir
