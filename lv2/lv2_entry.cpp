// The binary's one export: the descriptors of the stereo and the mono plug-in.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>

#include "lv2/lv2_plugin.h"

namespace plomir {

namespace {

// The feature array ends with a null pointer. An entry whose map function is missing doesn't end
// the search, so a later usable one can still be found; null means there is none.
const LV2_URID_Map* findMap(const LV2_Feature* const* features) {
  if (!features) return nullptr;
  for (const LV2_Feature* const* f = features; *f; ++f) {
    if ((*f)->URI && std::strcmp((*f)->URI, LV2_URID__map) == 0) {
      const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
      if (map && map->map) return map;
    }
  }
  return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char*,
                       const LV2_Feature* const* features) {
  const LV2_URID_Map* map = findMap(features);
  // State keys and types are compared as mapped numbers, so an instance can't work without the
  // map.
  if (!map || !descriptor) return nullptr;
  Lv2Urids urids{};
  urids.chunkKey = map->map(map->handle, kLv2ChunkUri);
  urids.materialKey = map->map(map->handle, kLv2MaterialUri);
  urids.chunkType = map->map(map->handle, LV2_ATOM__Chunk);
  urids.intType = map->map(map->handle, LV2_ATOM__Int);
  // Zero is LV2's value for a failed mapping. One such key or type refuses the instance, so save
  // and restore never run with key 0.
  if (!urids.chunkKey || !urids.materialKey || !urids.chunkType || !urids.intType) return nullptr;
  // Both descriptors share this function, so the URI decides the layout: the mono one gives 1
  // channel, anything else 2.
  const int32_t channels = std::strcmp(descriptor->URI, kLv2MonoUri) == 0 ? 1 : 2;
  return createLv2Plugin(rate, channels, urids);
}

void connectPort(LV2_Handle h, uint32_t port, void* data) {
  if (h) connectLv2Port(*static_cast<Lv2Plugin*>(h), port, data);
}

void activate(LV2_Handle h) {
  if (h) activateLv2Plugin(*static_cast<Lv2Plugin*>(h));
}

void run(LV2_Handle h, uint32_t frames) {
  if (h) runLv2Plugin(*static_cast<Lv2Plugin*>(h), frames);
}

// Nothing to undo here: the engine stays allocated until cleanup, and the next activate resets it.
void deactivate(LV2_Handle) {}

// A null handle needs no test, since destroyLv2Plugin returns on null.
void cleanup(LV2_Handle h) {
  destroyLv2Plugin(static_cast<Lv2Plugin*>(h));
}

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
  if (!h) return LV2_STATE_ERR_UNKNOWN;
  return saveLv2State(*static_cast<Lv2Plugin*>(h), store, handle);
}

LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const*) {
  if (!h) return LV2_STATE_ERR_UNKNOWN;
  return restoreLv2State(*static_cast<Lv2Plugin*>(h), retrieve, handle);
}

const LV2_State_Interface kStateInterface = {save, restore};

// The returned table has static storage, so the pointer outlives any instance; an unknown URI gets
// null.
const void* extensionData(const char* uri) {
  if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
  return nullptr;
}

// Hosts find the plug-ins by position: 0 is stereo, 1 is mono. The entries differ only in the URI,
// which instantiate reads back.
const LV2_Descriptor kDescriptors[2] = {
    {kLv2StereoUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kLv2MonoUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
};

}  // namespace

}  // namespace plomir

// Hosts count up from 0 until they get null, so index 2 ends the list. The bound has to follow the
// size of kDescriptors.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index < 2 ? &plomir::kDescriptors[index] : nullptr;
}
