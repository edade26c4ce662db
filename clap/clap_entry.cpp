#include <atomic>
#include <cstring>

#include "clap/clap_abi.h"
#include "clap/clap_info.h"
#include "clap/clap_plugin.h"
#include "clap/clap_presets.h"

#ifdef _WIN32
#define PLOMIR_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define PLOMIR_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace plomir {

namespace {

// init and deinit come in pairs, but a host that loads the module twice (or a
// wrapper beside it) may nest them; the module is usable while any init is
// unmatched. Nothing global is built, so a deinit with instances still alive
// leaves them working until they are destroyed.
std::atomic<int32_t> gInitCount{0};

bool initialized() { return gInitCount.load() > 0; }

uint32_t PLOMIR_CLAP_CALL pluginCount(const clap::PluginFactory*) { return initialized() ? 1 : 0; }

const clap::PluginDescriptor* PLOMIR_CLAP_CALL pluginDescriptor(const clap::PluginFactory*, uint32_t index) {
  return initialized() && index == 0 ? clapDescriptor() : nullptr;
}

const clap::Plugin* PLOMIR_CLAP_CALL createPlugin(const clap::PluginFactory*, const clap::Host* host,
                                                  const char* id) {
  if (!initialized() || !host || !id || std::strcmp(id, kClapPluginId) != 0) return nullptr;
  if (!clap::versionCompatible(host->clapVersion)) return nullptr;
  return createClapPlugin(host);
}

const clap::PluginFactory kPluginFactory = {pluginCount, pluginDescriptor, createPlugin};

bool PLOMIR_CLAP_CALL entryInit(const char*) {
  gInitCount.fetch_add(1);
  return true;
}

void PLOMIR_CLAP_CALL entryDeinit() {
  int32_t n = gInitCount.load();
  while (n > 0 && !gInitCount.compare_exchange_weak(n, n - 1)) {
  }
}

const void* PLOMIR_CLAP_CALL entryGetFactory(const char* id) {
  if (!initialized() || !id) return nullptr;
  if (std::strcmp(id, clap::kPluginFactoryId) == 0) return &kPluginFactory;
  if (std::strcmp(id, clap::kPresetDiscoveryFactoryId) == 0 || std::strcmp(id, clap::kPresetDiscoveryFactoryIdCompat) == 0)
    return &kClapPresetDiscoveryFactory;
  return nullptr;
}

}  // namespace

}  // namespace plomir

PLOMIR_CLAP_EXPORT const plomir::clap::PluginEntry clap_entry = {
    plomir::clap::kVersion, plomir::entryInit, plomir::entryDeinit, plomir::entryGetFactory};
