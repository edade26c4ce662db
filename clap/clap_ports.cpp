/*
 * Tells the host how audio enters and leaves: one input and one output port, whose width follows
 * core.channelCount. configSelect sets that count while the plug-in is inactive, and portGet
 * reports whatever it holds at the time, so a host has to read the ports again after selecting.
 * Latency is zero, and the tail follows the core's sample rate.
 */
#include "clap/clap_ports.h"

#include "clap/clap_plugin.h"
#include "module/memory.h"

namespace plomir {

namespace {

// Inputs and outputs have the same count, so the direction flag is not needed.
uint32_t PLOMIR_CLAP_CALL portCount(const clap::Plugin* plugin, bool) { return clapPluginOf(plugin) ? 1 : 0; }

bool PLOMIR_CLAP_CALL portGet(const clap::Plugin* plugin, uint32_t index, bool isInput, clap::AudioPortInfo* info) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !info || index != 0) return false;
  *info = clap::AudioPortInfo{};
  info->id = 0;
  copyBounded(info->name, isInput ? "Input" : "Output", clap::kNameSize - 1);
  info->flags = clap::kAudioPortIsMain | clap::kAudioPortSupports64Bits | clap::kAudioPortRequiresCommonSampleSize;
  info->channelCount = static_cast<uint32_t>(p->core.channelCount);
  info->portType = p->core.channelCount == 1 ? clap::kPortMono : clap::kPortStereo;
  // Input 0 and output 0 may share one buffer.
  info->inPlacePair = 0;
  return true;
}

uint32_t PLOMIR_CLAP_CALL configCount(const clap::Plugin* plugin) { return clapPluginOf(plugin) ? 2 : 0; }

bool PLOMIR_CLAP_CALL configGet(const clap::Plugin* plugin, uint32_t index, clap::AudioPortsConfig* config) {
  if (!clapPluginOf(plugin) || !config || index > 1) return false;
  // A configuration's id is also its index, so the two constants must stay 0 and 1 for this test
  // and for configSelect.
  const bool mono = index == kClapMonoConfig;
  const uint32_t channels = mono ? 1 : 2;
  const char* type = mono ? clap::kPortMono : clap::kPortStereo;
  *config = clap::AudioPortsConfig{};
  config->id = index;
  copyBounded(config->name, mono ? "Mono" : "Stereo", clap::kNameSize - 1);
  config->inputPortCount = 1;
  config->outputPortCount = 1;
  config->hasMainInput = true;
  config->mainInputChannelCount = channels;
  config->mainInputPortType = type;
  config->hasMainOutput = true;
  config->mainOutputChannelCount = channels;
  config->mainOutputPortType = type;
  return true;
}

bool PLOMIR_CLAP_CALL configSelect(const clap::Plugin* plugin, clap::Id id) {
  ClapPlugin* p = clapPluginOf(plugin);
  // Refused while active, so the channel count cannot change under a running engine.
  if (!p || p->active || id > 1) return false;
  p->core.channelCount = id == kClapMonoConfig ? 1 : 2;
  return true;
}

uint32_t PLOMIR_CLAP_CALL latency(const clap::Plugin*) { return 0; }

uint32_t PLOMIR_CLAP_CALL tail(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  // The tail is fifteen seconds counted in samples: at 48000 Hz it is 720000.
  return p ? static_cast<uint32_t>(p->core.sampleRate * 15.0) : 0;
}

}  // namespace

const clap::PluginAudioPorts kClapAudioPorts = {portCount, portGet};
const clap::PluginAudioPortsConfig kClapAudioPortsConfig = {configCount, configGet, configSelect};
const clap::PluginLatency kClapLatency = {latency};
const clap::PluginTail kClapTail = {tail};

}  // namespace plomir
