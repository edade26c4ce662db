#pragma once

#include <atomic>
#include <cstdint>

#include "clap/clap_abi.h"
#include "clap/clap_edits.h"
#include "clap/clap_event_lanes.h"
#include "processor/plugin_core.h"

namespace plomir {

struct ClapGui;

// One CLAP instance in one zero-filled block. The host's plug-in pointer is the
// address of `plugin`, and plugin.pluginData points back at the block.
struct ClapPlugin {
  clap::Plugin plugin;
  const clap::Host* host;
  // Looked up once in init; null where the host offers no such extension.
  const clap::HostParams* hostParams;
  const clap::HostState* hostState;
  const clap::HostThreadCheck* threadCheck;
  const clap::HostPresetLoad* hostPresetLoad;
  const clap::HostGui* hostGui;
  const clap::HostTimerSupport* hostTimers;
  const clap::HostPosixFdSupport* hostFds;
  PluginCore core;
  // The meters as the last block left them, read by get_value on the main
  // thread; moved whole through loadStateValue / storeStateValue.
  double meters[2];
  // Host modulation, kept by the audio thread (or by flush while inactive).
  ClapModulation modulation;
  // Parameters whose modulation must reach the engine again at the next
  // block's first frame: after a state load or a material pick replaced what
  // the engine held.
  uint32_t reassert;
  // The values the host set for the modulated parameters (bit id of
  // shownMask), which get_value and state.save report instead of what the
  // engine sees; moved through loadStateValue / storeStateValue.
  double shownValues[kEditableParamCount];
  std::atomic<uint32_t> shownMask;
  // Set where a host's material pick changed values the host has not seen;
  // on_main_thread asks the host to read them all again.
  std::atomic<bool> rescanPending;
  // The editor's edits for the next process or flush call, and whether the
  // host was asked for that call since the last one.
  EditQueue edits;
  std::atomic<bool> flushRequested;
  bool initialized;
  bool active;
  bool processing;
  // The editor, while the host has one created; the scale it last had and the
  // random button's sequence outlive it.
  ClapGui* gui;
  double editorScale;
  uint64_t randomState;
};

// Null for a pointer that is not one of ours.
ClapPlugin* clapPluginOf(const clap::Plugin* plugin);
// Null when the block cannot be allocated. The host is only stored: no host
// call may be made before init.
const clap::Plugin* createClapPlugin(const clap::Host* host);
// The descriptor every instance points at.
const clap::PluginDescriptor* clapDescriptor();
// How many instances exist right now, for the entry's deinit.
int32_t liveClapPlugins();

// The values a host sees and saves: currentValues with the host's own values
// in place of the modulated ones.
void copyShownState(const ClapPlugin& p, StateValues& out);
// What a save holds and the editor shows, on the main thread: copyShownState
// with the editor's edits that no process or flush took yet folded in. A host
// that saves while it stands still (it neither processes nor flushes) saves
// the user's edits; they still reach it as gestures when it next does.
void copyEditedState(const ClapPlugin& p, StateValues& out);

// False where the host's thread check says this is not its main thread; true
// when the host offers no check.
bool onMainThread(const ClapPlugin& p);

}  // namespace plomir
