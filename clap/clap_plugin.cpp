/*
 * Builds the plug-in object a host talks to and carries an instance through its life: create,
 * init, activate, start, process, stop, deactivate, destroy. Each callback turns the host's
 * pointer back into its ClapPlugin through clapPluginOf and gives up when that yields null. The
 * flags initialized, active and processing hold the order: activate needs init, while
 * startProcessing, reset and process need activate. Audio goes on to processClapBlock, and
 * getExtension hands out the tables that other units define. The state copies near the end work in
 * layers: the core's values, then the host's own for modulated parameters, then queued edits.
 */
#include "clap/clap_plugin.h"

#include <atomic>
#include <cstring>
#include <new>

#include "clap/clap_event_lanes.h"
#include "clap/clap_gui.h"
#include "clap/clap_info.h"
#include "clap/clap_params.h"
#include "clap/clap_ports.h"
#include "clap/clap_presets.h"
#include "clap/clap_process.h"
#include "clap/clap_state.h"
#include "engine/material_engine.h"
#include "module/memory.h"

namespace plomir {

namespace {

std::atomic<int32_t> gLivePlugins{0};

const clap::PluginDescriptor kDescriptorForInstances = {
    clap::kVersion, kClapPluginId, kClapPluginName, kClapVendorName, "", "", "", kClapPluginVersion,
    kClapDescription, kClapFeatures};

template <typename T>
const T* hostExtension(const clap::Host* host, const char* id) {
  // A null host or a missing function reads the same as an extension the host does not offer.
  if (!host || !host->getExtension) return nullptr;
  return static_cast<const T*>(host->getExtension(host, id));
}

bool PLOMIR_CLAP_CALL init(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  // A second init fails instead of looking the extensions up again.
  if (!p || p->initialized) return false;
  p->hostParams = hostExtension<clap::HostParams>(p->host, clap::kExtParams);
  p->hostState = hostExtension<clap::HostState>(p->host, clap::kExtState);
  p->threadCheck = hostExtension<clap::HostThreadCheck>(p->host, clap::kExtThreadCheck);
  p->hostPresetLoad = hostExtension<clap::HostPresetLoad>(p->host, clap::kExtPresetLoad);
  // The compatibility id is asked for only when the first id yields nothing.
  if (!p->hostPresetLoad) p->hostPresetLoad = hostExtension<clap::HostPresetLoad>(p->host, clap::kExtPresetLoadCompat);
  p->hostGui = hostExtension<clap::HostGui>(p->host, clap::kExtGui);
  p->hostTimers = hostExtension<clap::HostTimerSupport>(p->host, clap::kExtTimerSupport);
  p->hostFds = hostExtension<clap::HostPosixFdSupport>(p->host, clap::kExtPosixFdSupport);
  p->initialized = true;
  return true;
}

void PLOMIR_CLAP_CALL destroy(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p) return;
  // The editor goes first: it holds a timer and a descriptor registered with the host, and it
  // needs the instance while it lets go of them.
  destroyClapGui(*p);
  dropEngine(p->core);
  p->plugin.pluginData = nullptr;
  // The object was built by placement new in a block from allocZeroed, so the destructor is called
  // by hand and the memory goes back through freeBlock, not delete.
  p->~ClapPlugin();
  freeBlock(p);
  gLivePlugins.fetch_sub(1);
}

// Sample rate and block size are stored only after the checks have passed and an engine exists.
// The rate test negates a range, so NaN, which fails both comparisons, is refused as well.
bool PLOMIR_CLAP_CALL activate(const clap::Plugin* plugin, double rate, uint32_t minFrames, uint32_t maxFrames) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !p->initialized || p->active || !onMainThread(*p)) return false;
  // A rate the engine cannot take is refused here, never clamped.
  if (!(rate >= 8000.0 && rate <= 192000.0)) return false;
  // The core keeps the block size as int32_t, so 2147483647 is the largest count that survives the
  // cast below.
  if (maxFrames == 0 || maxFrames > 0x7FFFFFFFu || minFrames > maxFrames) return false;
  if (!ensureEngine(p->core)) return false;
  p->core.sampleRate = rate;
  p->core.maxBlockSize = static_cast<int32_t>(maxFrames);
  applyPendingState(p->core);
  setSampleRate(*p->core.engine, rate);
  p->active = true;
  p->processing = false;
  return true;
}

void PLOMIR_CLAP_CALL deactivate(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p) return;
  p->active = false;
  p->processing = false;
}

bool PLOMIR_CLAP_CALL startProcessing(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !p->active || !p->core.engine) return false;
  applyPendingState(p->core);
  // A repeated start without a stop in between does not reset the engine again.
  if (!p->processing) resetForProcessing(*p->core.engine);
  p->processing = true;
  return true;
}

void PLOMIR_CLAP_CALL stopProcessing(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (p) p->processing = false;
}

void PLOMIR_CLAP_CALL reset(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !p->active || !p->core.engine) return;
  applyPendingState(p->core);
  resetForProcessing(*p->core.engine);
}

int32_t PLOMIR_CLAP_CALL process(const clap::Plugin* plugin, const clap::Process* process) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !p->active || !process) return clap::kProcessError;
  return processClapBlock(*p, *process);
}

bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const void* PLOMIR_CLAP_CALL getExtension(const clap::Plugin* plugin, const char* id) {
  if (!clapPluginOf(plugin) || !id) return nullptr;
  if (sameText(id, clap::kExtParams)) return &kClapParams;
  if (sameText(id, clap::kExtState)) return &kClapState;
  if (sameText(id, clap::kExtAudioPorts)) return &kClapAudioPorts;
  if (sameText(id, clap::kExtAudioPortsConfig)) return &kClapAudioPortsConfig;
  if (sameText(id, clap::kExtLatency)) return &kClapLatency;
  if (sameText(id, clap::kExtTail)) return &kClapTail;
  if (sameText(id, clap::kExtGui)) return &kClapGui;
  if (sameText(id, clap::kExtTimerSupport)) return &kClapTimerSupport;
#ifndef _WIN32
  if (sameText(id, clap::kExtPosixFdSupport)) return &kClapPosixFdSupport;
#endif
  if (sameText(id, clap::kExtPresetLoad) || sameText(id, clap::kExtPresetLoadCompat)) return &kClapPresetLoad;
  return nullptr;
}

void PLOMIR_CLAP_CALL onMainThreadCallback(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  // The exchange reads and clears the flag in one step, so several picks before this callback cost
  // one rescan, and a pick that lands after it sets the flag anew.
  if (!p || !p->rescanPending.exchange(false)) return;
  if (p->hostParams && p->hostParams->rescan) p->hostParams->rescan(p->host, clap::kParamRescanValues);
}

}  // namespace

ClapPlugin* clapPluginOf(const clap::Plugin* plugin) {
  // The descriptor's address marks our instances, not its text; a copy of the descriptor with
  // equal fields would be turned away.
  if (!plugin || plugin->desc != &kDescriptorForInstances) return nullptr;
  return static_cast<ClapPlugin*>(plugin->pluginData);
}

const clap::Plugin* createClapPlugin(const clap::Host* host) {
  void* block = allocZeroed(sizeof(ClapPlugin));
  if (!block) return nullptr;
  ClapPlugin* p = new (block) ClapPlugin{};
  p->plugin = clap::Plugin{&kDescriptorForInstances, p, init, destroy, activate, deactivate, startProcessing,
                           stopProcessing, reset, process, getExtension, onMainThreadCallback};
  p->host = host;
  initPluginCore(p->core);
  gLivePlugins.fetch_add(1);
  return &p->plugin;
}

int32_t liveClapPlugins() { return gLivePlugins.load(); }

const clap::PluginDescriptor* clapDescriptor() { return &kDescriptorForInstances; }

void copyEditedState(const ClapPlugin& p, StateValues& out) {
  // The queue before the values: see foldEdits.
  EditLanes queued;
  queued.peek(p.edits);
  copyShownState(p, out);
  foldEdits(queued, p.core.engine != nullptr, out);
}

void copyShownState(const ClapPlugin& p, StateValues& out) {
  copyCurrentState(p.core, out);
  // Bit n stands for parameter n: with a mask of 5 (binary 101), parameters 0 and 2 take the
  // host's values and the others keep the core's.
  const uint32_t mask = p.shownMask.load();
  for (uint32_t id = 0; id < kEditableParamCount; ++id)
    if ((mask >> id) & 1u) out.values[id] = loadStateValue(p.shownValues[id]);
}

// Only a thread the host names neither its main nor its audio thread is
// refused. Qtractor answers from whether its engine is processing, not from
// the calling thread: while it plays, its main thread is "the audio thread",
// and refusing its calls then would drop a saved state and freeze the editor.
bool onMainThread(const ClapPlugin& p) {
  const clap::HostThreadCheck* check = p.threadCheck;
  if (!check || !check->isMainThread || check->isMainThread(p.host)) return true;
  return check->isAudioThread && check->isAudioThread(p.host);
}

}  // namespace plomir
