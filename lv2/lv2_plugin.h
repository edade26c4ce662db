#pragma once

#include <lv2/state/state.h>

#include <atomic>
#include <cstdint>

#include "lv2/lv2_ports.h"
#include "processor/plugin_core.h"

namespace plomir {

// One LV2 instance: the core, the host's port buffers and what run needs to
// tell changed port values from unchanged ones. One zero-filled block.
struct Lv2Plugin {
  PluginCore core;
  int32_t channels;
  const float* audioIn[2];
  float* audioOut[2];
  const float* controlIn[kLv2ControlInCount];
  float* controlOut[kLv2ControlOutCount];
  // The bits of each control input as last applied; valid only where applied.
  uint32_t appliedBits[kLv2ControlInCount];
  bool applied[kLv2ControlInCount];
  // Set by restore once its state is handed over: the next block applies every
  // port again after it, so the ports win over the values the state brought.
  std::atomic<int32_t> reapplyPorts;
  // A material picked by a preset's state, -1 for none; taken by the next block.
  std::atomic<int32_t> pendingPick;
  uint32_t chunkKey;
  uint32_t materialKey;
  uint32_t chunkType;
  uint32_t intType;
};

// The URIDs of a host's map; zero where it returned zero.
struct Lv2Urids {
  uint32_t chunkKey, materialKey, chunkType, intType;
};

// Null for a rate outside 8000..192000 Hz, a layout other than 1 or 2
// channels, or out of memory.
Lv2Plugin* createLv2Plugin(double rate, int32_t channels, const Lv2Urids& urids);
void destroyLv2Plugin(Lv2Plugin* p);
// Unknown ports are ignored.
void connectLv2Port(Lv2Plugin& p, uint32_t index, void* data);
void activateLv2Plugin(Lv2Plugin& p);
void runLv2Plugin(Lv2Plugin& p, uint32_t frames);

// The state extension's halves.
// save stores the whole chunk; restore takes a chunk, a material pick or
// both, and refuses the whole call, changing nothing, when any of it is bad.
LV2_State_Status saveLv2State(Lv2Plugin& p, LV2_State_Store_Function store, LV2_State_Handle handle);
LV2_State_Status restoreLv2State(Lv2Plugin& p, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

}  // namespace plomir
