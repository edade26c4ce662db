/*
 * Runs one LV2 instance from creation to destruction. Each run call turns moved port values into a
 * change list, passes it with the connected buffers to the block runner, then writes the output
 * ports. A restore doesn't touch the port records itself: it hands the chunk to the core and
 * leaves a material pick and a reapply request in two atomics, which the next run takes. The port
 * buffers belong to the host; the instance keeps only their addresses.
 */
#include "lv2/lv2_plugin.h"

#include <cstring>
#include <new>

#include "engine/material_engine.h"
#include "module/memory.h"
#include "params/param_table.h"
#include "processor/block_runner.h"

namespace plomir {

namespace {

// The changes of one block as the runner reads them: a material picked by a
// preset first, then every control input whose value moved, each one point at
// frame 0.
class PortChanges : public ChangeSource {
 public:
  // Lanes in use, and the next free index in both arrays. They hold 20 entries, one pick plus 19
  // control inputs, which is the most collectChanges adds; add itself checks no bound.
  int32_t count = 0;
  uint32_t ids[kLv2ControlInCount + 1];
  double values[kLv2ControlInCount + 1];

  void add(uint32_t id, double v) {
    ids[count] = id;
    values[count] = v;
    ++count;
  }
  int32_t laneCount() override { return count; }
  bool lane(int32_t lane, uint32_t& id, int32_t& pointCount) override {
    if (lane < 0 || lane >= count) return false;
    id = ids[lane];
    pointCount = 1;
    return true;
  }
  bool point(int32_t lane, int32_t index, int32_t& frame, double& value) override {
    if (lane < 0 || lane >= count || index != 0) return false;
    frame = 0;
    value = values[lane];
    return true;
  }
};

// Comparing bits makes +0 and -0 different values, which a float comparison would treat as
// unchanged.
uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof(b));
  return b;
}

void collectChanges(Lv2Plugin& p, PortChanges& changes) {
  // The exchange leaves -1 behind, so a pick is applied by one block only; the reapply request is
  // cleared the same way.
  const int32_t pick = p.pendingPick.exchange(-1, std::memory_order_acquire);
  const bool all = p.reapplyPorts.exchange(0, std::memory_order_acquire) != 0;
  // The index becomes a normalized value in steps of 1/7: pick 3 gives about 0.4286, pick 7 gives
  // 1.0. It takes lane 0, ahead of the ports.
  if (pick >= 0) changes.add(kParamMaterialPreset, static_cast<double>(pick) / 7.0);
  for (uint32_t i = 0; i < kLv2ControlInCount; ++i) {
    const float* port = p.controlIn[i];
    if (!port) continue;
    // Read once, so the range check, the remembered bits and the change all use the same value.
    // The negated check below also drops NaN, which fails both comparisons.
    const float v = *port;
    // A value a host cannot mean leaves the parameter where it is.
    if (!(v < 3.0e38f && v > -3.0e38f)) continue;
    const uint32_t bits = bitsOf(v);
    // Nothing is marked applied in a new instance, so its first block sends every connected port
    // with a usable value; later blocks send only those whose bits differ, unless a restore asked
    // for all.
    if (!all && p.applied[i] && p.appliedBits[i] == bits) continue;
    p.applied[i] = true;
    p.appliedBits[i] = bits;
    // i counts control inputs, so the audio ports are added: i = 0 is port 4 in stereo and port 2
    // in mono, both Bend.
    const uint32_t id = lv2Port(p.channels, lv2FirstControlPort(p.channels) + i).paramId;
    changes.add(id, lv2PortToNormalized(id, v));
  }
}

// A block without frames moves no meter: they keep what the last block showed.
void writeOutputs(Lv2Plugin& p, const BlockResult& result) {
  // Read after the block has run. Unlike Damage and Strain, this output is written even when
  // nothing was rendered.
  const double material = loadStateValue(p.core.currentValues.values[kParamMaterialPreset]);
  const double values[kLv2ControlOutCount] = {material, result.damage, result.strain};
  for (uint32_t i = 0; i < kLv2ControlOutCount; ++i) {
    if (!p.controlOut[i] || (i > 0 && !result.rendered)) continue;
    const uint32_t id = lv2Port(p.channels, lv2FirstControlPort(p.channels) + kLv2ControlInCount + i).paramId;
    *p.controlOut[i] = lv2MeterPortValue(id, values[i]);
  }
}

}  // namespace

Lv2Plugin* createLv2Plugin(double rate, int32_t channels, const Lv2Urids& urids) {
  // Written as a negated range so that a NaN rate is refused too.
  if (!(rate >= 8000.0 && rate <= 192000.0)) return nullptr;
  if (channels != 1 && channels != 2) return nullptr;
  void* block = allocZeroed(sizeof(Lv2Plugin));
  if (!block) return nullptr;
  // The object is built inside a block of its own, so it must be ended by destroyLv2Plugin, not by
  // delete.
  Lv2Plugin* p = new (block) Lv2Plugin();
  initPluginCore(p->core);
  p->core.sampleRate = rate;
  p->core.channelCount = channels;
  p->core.inputActive = true;
  p->core.outputActive = true;
  p->channels = channels;
  // A zero here would count as a pick of material 0 in the first block.
  p->pendingPick.store(-1);
  p->chunkKey = urids.chunkKey;
  p->materialKey = urids.materialKey;
  p->chunkType = urids.chunkType;
  p->intType = urids.intType;
  if (!ensureEngine(p->core)) {
    destroyLv2Plugin(p);
    return nullptr;
  }
  setSampleRate(*p->core.engine, rate);
  return p;
}

void destroyLv2Plugin(Lv2Plugin* p) {
  if (!p) return;
  // The engine goes first, while the core that refers to it still exists; the destructor and the
  // release of the block follow.
  dropEngine(p->core);
  p->~Lv2Plugin();
  freeBlock(p);
}

void connectLv2Port(Lv2Plugin& p, uint32_t index, void* data) {
  if (index >= lv2PortCount(p.channels)) return;
  const uint32_t first = lv2FirstControlPort(p.channels);
  if (index < first) {
    // Inputs fill the first half of the audio ports, outputs the second: in stereo 0 and 1 are
    // inputs, 2 and 3 outputs; in mono 0 and 1.
    const uint32_t half = first / 2;
    if (index < half) {
      p.audioIn[index] = static_cast<const float*>(data);
    } else {
      p.audioOut[index - half] = static_cast<float*>(data);
    }
    return;
  }
  // In stereo, port 22 gives k = 18, the last input, and port 23 gives k = 19, which is
  // controlOut[0]. The check at the top keeps k below 22.
  const uint32_t k = index - first;
  if (k < kLv2ControlInCount) {
    p.controlIn[k] = static_cast<const float*>(data);
  } else {
    p.controlOut[k - kLv2ControlInCount] = static_cast<float*>(data);
  }
}

void activateLv2Plugin(Lv2Plugin& p) {
  if (!p.core.engine) return;
  applyPendingState(p.core);
  resetForProcessing(*p.core.engine);
}

void runLv2Plugin(Lv2Plugin& p, uint32_t frames) {
  PortChanges changes;
  collectChanges(p, changes);
  BlockAudio audio{};
  // Frame counts are signed from here on; 0x80000000 would turn negative without the clamp.
  audio.frames = frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(frames);
  audio.doubles = false;
  audio.inChannels = p.channels;
  audio.outChannels = p.channels;
  for (int32_t ch = 0; ch < p.channels; ++ch) {
    audio.in[ch] = p.audioIn[ch];
    audio.out[ch] = p.audioOut[ch];
  }
  // runBlock finishes before writeOutputs starts, so the outputs show this block's result.
  writeOutputs(p, runBlock(p.core, audio, &changes, PointShape::kStep));
}

LV2_State_Status saveLv2State(Lv2Plugin& p, LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (!store) return LV2_STATE_ERR_UNKNOWN;
  uint8_t bytes[kStateChunkSize];
  saveStateBytes(p.core, bytes);
  return store(handle, p.chunkKey, bytes, kStateChunkSize, p.chunkType,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restoreLv2State(Lv2Plugin& p, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
  if (!retrieve) return LV2_STATE_ERR_UNKNOWN;
  size_t chunkSize = 0, pickSize = 0;
  uint32_t chunkType = 0, pickType = 0, flags = 0;
  const void* chunk = retrieve(handle, p.chunkKey, &chunkSize, &chunkType, &flags);
  const void* pick = retrieve(handle, p.materialKey, &pickSize, &pickType, &flags);
  if (!chunk && !pick) return LV2_STATE_ERR_NO_PROPERTY;
  int32_t material = -1;
  if (pick) {
    // Checked before the copy, which reads exactly four bytes from the host's memory.
    if (pickType != p.intType || pickSize != sizeof(int32_t)) return LV2_STATE_ERR_BAD_TYPE;
    std::memcpy(&material, pick, sizeof(material));
    if (material < 0 || material >= kPresetCount) return LV2_STATE_ERR_UNKNOWN;
  }
  // The material was checked first: a chunk is the only part that can still
  // be refused, and loadStateBytes takes it whole or not at all.
  if (chunk) {
    if (chunkType != p.chunkType) return LV2_STATE_ERR_BAD_TYPE;
    if (!loadStateBytes(p.core, static_cast<const uint8_t*>(chunk), chunkSize)) return LV2_STATE_ERR_UNKNOWN;
  }
  // Both stores come after the chunk is loaded, and with release order: a block that reads either
  // new value also sees what was handed over before it.
  if (material >= 0) p.pendingPick.store(material, std::memory_order_release);
  p.reapplyPorts.store(1, std::memory_order_release);
  return LV2_STATE_SUCCESS;
}

}  // namespace plomir
