#include "clap/clap_params.h"

#include "clap/clap_event_lanes.h"
#include "clap/clap_plugin.h"
#include "clap/clap_process.h"
#include "module/memory.h"
#include "params/param_table.h"
#include "params/value_text.h"
#include "processor/block_runner.h"

namespace plomir {

namespace {

int32_t stepsOf(uint32_t id) {
  return id < kEditableParamCount ? kParamTable[id].stepCount : 0;
}

uint32_t clapFlagsOf(uint32_t id) {
  if (id >= kEditableParamCount) return clap::kParamIsReadonly;
  uint32_t flags = clap::kParamIsAutomatable;
  flags |= stepsOf(id) > 0 ? clap::kParamIsStepped : clap::kParamIsModulatable;
  if (id == kParamBypass) flags |= clap::kParamIsBypass;
  if (id == kParamMaterialPreset) flags |= clap::kParamIsEnum;
  return flags;
}

uint32_t PLOMIR_CLAP_CALL count(const clap::Plugin*) { return kParamCount; }

bool PLOMIR_CLAP_CALL getInfo(const clap::Plugin* plugin, uint32_t index, clap::ParamInfo* info) {
  if (!clapPluginOf(plugin) || !info || index >= kParamCount) return false;
  const uint32_t id = index;
  *info = clap::ParamInfo{};
  info->id = id;
  info->flags = clapFlagsOf(id);
  if (id < kEditableParamCount) {
    copyBounded(info->name, kParamTable[id].title, clap::kNameSize - 1);
    info->maxValue = stepsOf(id) > 0 ? static_cast<double>(stepsOf(id)) : 1.0;
    info->defaultValue = normalizedToClap(id, kMaterialPresets[0].values[id]);
  } else {
    copyBounded(info->name, id == kParamDamage ? "Damage" : "Strain", clap::kNameSize - 1);
    info->maxValue = 1.0;
  }
  return true;
}

bool PLOMIR_CLAP_CALL getValue(const clap::Plugin* plugin, clap::Id id, double* value) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p || !value || id >= kParamCount) return false;
  if (id < kEditableParamCount) {
    // The value the editor shows: a host that saves these beside the state
    // saves the same values.
    StateValues values;
    copyEditedState(*p, values);
    *value = normalizedToClap(id, values.values[id]);
  } else {
    *value = loadStateValue(p->meters[id - kEditableParamCount]);
  }
  return true;
}

bool PLOMIR_CLAP_CALL valueToText(const clap::Plugin* plugin, clap::Id id, double value, char* out,
                                  uint32_t capacity) {
  if (!clapPluginOf(plugin) || !out || capacity == 0 || id >= kParamCount) return false;
  char text[64];
  formatParamValue(id, clapToNormalized(id, value), text);
  copyBounded(out, text, capacity - 1);
  return true;
}

bool PLOMIR_CLAP_CALL textToValue(const clap::Plugin* plugin, clap::Id id, const char* text, double* value) {
  if (!clapPluginOf(plugin) || !text || !value || id >= kParamCount) return false;
  double normalized = 0.0;
  if (readParamText(id, text, normalized) != TextRead::kRead) return false;
  *value = normalizedToClap(id, normalized);
  return true;
}

void PLOMIR_CLAP_CALL flush(const clap::Plugin* plugin, const clap::InputEvents* in, const clap::OutputEvents* out) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (!p) return;
  // Values only: modulation is heard while processing, and a flush without
  // an engine writes the values a state saves.
  takeEditorEdits(*p, out);
  ClapEventLanes lanes(in);
  StateValues before;
  copyShownState(*p, before);
  flushChanges(p->core, &lanes);
  takeFlushedValues(*p, lanes);
  reportMaterialPick(*p, before, lanes, out, 0);
}

}  // namespace

double clapToNormalized(uint32_t id, double value) {
  const int32_t steps = stepsOf(id);
  // Values no point may carry pass through, for the runner to skip.
  if (steps == 0 || !(value < 1e300 && value > -1e300)) return value;
  // Stepped values are whole numbers; anything between is cut toward zero,
  // and the ends are taken before the cut so that no value overflows it.
  const double top = static_cast<double>(steps);
  const double k = !(value > 0.0) ? 0.0 : value >= top ? top : static_cast<double>(static_cast<int64_t>(value));
  return k / top;
}

double normalizedToClap(uint32_t id, double normalized) {
  const int32_t steps = stepsOf(id);
  if (steps == 0) return normalized;
  return static_cast<double>(static_cast<int64_t>(snapParamValue(id, normalized) * steps + 0.5));
}

const clap::PluginParams kClapParams = {count, getInfo, getValue, valueToText, textToValue, flush};

}  // namespace plomir
