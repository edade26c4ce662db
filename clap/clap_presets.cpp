/*
 * Offers the built-in materials to a host in two ways that share the same load keys. For browsing,
 * the factory creates a provider, which declares one location inside the plug-in and lists a
 * preset per material there. For loading, fromLocation turns a key back into a material, encodes
 * its values as a state chunk and sends it through the same byte loader a state would use. The
 * host is then told to read the values again and that the preset has loaded.
 */
#include "clap/clap_presets.h"

#include <cstring>

#include "clap/clap_info.h"
#include "clap/clap_plugin.h"
#include "module/memory.h"
#include "params/param_table.h"
#include "params/state_chunk.h"

namespace plomir {

namespace {

// Position is meaning here: key k names row k of kMaterialPresets, both when listing and when
// loading. Reordering either table would make a stored key load another material.
const char* const kLoadKeys[kPresetCount] = {"0", "1", "2", "3", "4", "5", "6", "7"};

const clap::PresetProviderDescriptor kProviderDescriptor = {clap::kVersion, kClapPresetProviderId,
                                                            "PLOMIR materials", kClapVendorName};

struct Provider {
  clap::PresetProvider provider;
  const clap::PresetIndexer* indexer;
};

Provider* providerOf(const clap::PresetProvider* p) {
  // The descriptor's address is checked before providerData is cast, so another provider's pointer
  // yields null.
  return p && p->desc == &kProviderDescriptor ? static_cast<Provider*>(p->providerData) : nullptr;
}

bool PLOMIR_CLAP_CALL providerInit(const clap::PresetProvider* p) {
  Provider* self = providerOf(p);
  if (!self || !self->indexer || !self->indexer->declareLocation) return false;
  const clap::PresetLocation location = {clap::kPresetIsFactoryContent, "PLOMIR materials",
                                         clap::kPresetLocationPlugin, nullptr};
  return self->indexer->declareLocation(self->indexer, &location);
}

void PLOMIR_CLAP_CALL providerDestroy(const clap::PresetProvider* p) {
  Provider* self = providerOf(p);
  // The struct the host holds lies inside this block, so its pointer is dead after this call.
  if (self) freeBlock(self);
}

bool PLOMIR_CLAP_CALL providerMetadata(const clap::PresetProvider* p, uint32_t kind, const char* location,
                                       const clap::PresetMetadataReceiver* r) {
  // Presets inside the plug-in have no path, so a location that is not null is refused, here and
  // in fromLocation.
  if (!providerOf(p) || !r || kind != clap::kPresetLocationPlugin || location != nullptr) return false;
  if (!r->beginPreset) return false;
  const clap::UniversalPluginId id = {"clap", kClapPluginId};
  for (int32_t k = 0; k < kPresetCount; ++k) {
    // A receiver that returns false wants no more presets; stopping early still counts as success.
    if (!r->beginPreset(r, kMaterialPresets[k].name, kLoadKeys[k])) break;
    if (r->addPluginId) r->addPluginId(r, &id);
    if (r->setFlags) r->setFlags(r, clap::kPresetIsFactoryContent);
    if (r->addCreator) r->addCreator(r, kClapVendorName);
  }
  return true;
}

const void* PLOMIR_CLAP_CALL providerExtension(const clap::PresetProvider*, const char*) { return nullptr; }

uint32_t PLOMIR_CLAP_CALL factoryCount(const clap::PresetDiscoveryFactory*) { return 1; }

const clap::PresetProviderDescriptor* PLOMIR_CLAP_CALL factoryDescriptor(const clap::PresetDiscoveryFactory*,
                                                                         uint32_t index) {
  return index == 0 ? &kProviderDescriptor : nullptr;
}

const clap::PresetProvider* PLOMIR_CLAP_CALL factoryCreate(const clap::PresetDiscoveryFactory*,
                                                           const clap::PresetIndexer* indexer, const char* id) {
  if (!indexer || !id || std::strcmp(id, kClapPresetProviderId) != 0) return nullptr;
  // The provider is plain data in a zeroed block, which the host gives back through
  // providerDestroy.
  auto* self = static_cast<Provider*>(allocZeroed(sizeof(Provider)));
  if (!self) return nullptr;
  self->provider = {&kProviderDescriptor, self, providerInit, providerDestroy, providerMetadata, providerExtension};
  self->indexer = indexer;
  return &self->provider;
}

// Only an exact key matches: "3" gives 3, while "03", "8" and null give -1.
int32_t materialOfKey(const char* key) {
  if (!key) return -1;
  for (int32_t k = 0; k < kPresetCount; ++k)
    if (std::strcmp(key, kLoadKeys[k]) == 0) return k;
  return -1;
}

bool PLOMIR_CLAP_CALL fromLocation(const clap::Plugin* plugin, uint32_t kind, const char* location,
                                   const char* key) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !onMainThread(*p)) return false;
  const int32_t k = kind == clap::kPresetLocationPlugin && location == nullptr ? materialOfKey(key) : -1;
  if (k < 0) {
    if (p->hostPresetLoad && p->hostPresetLoad->onError)
      p->hostPresetLoad->onError(p->host, kind, location, key, 0, "PLOMIR has no such material preset");
    return false;
  }
  // The factory preset file's state: the material's twenty values and the
  // flat shape its Repair Now leaves.
  StateValues values{};
  for (uint32_t id = 0; id < kEditableParamCount; ++id) values.values[id] = kMaterialPresets[k].values[id];
  uint8_t bytes[kStateChunkSize];
  encodeStateChunk(values, bytes);
  // The queue is dealt with before the load because a block applies a pending state first and
  // takes the editor's edits after it; older edits would otherwise land on top of the preset.
  editsGiveWayToLoad(p->edits);
  if (!loadStateBytes(p->core, bytes, kStateChunkSize)) return false;
  if (p->hostParams && p->hostParams->rescan) p->hostParams->rescan(p->host, clap::kParamRescanValues);
  if (p->hostPresetLoad && p->hostPresetLoad->loaded) p->hostPresetLoad->loaded(p->host, kind, location, key);
  return true;
}

}  // namespace

const clap::PresetDiscoveryFactory kClapPresetDiscoveryFactory = {factoryCount, factoryDescriptor, factoryCreate};
const clap::PluginPresetLoad kClapPresetLoad = {fromLocation};

}  // namespace plomir
