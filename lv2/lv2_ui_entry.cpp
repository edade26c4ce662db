// The UI binary's one export: the X11 editor of both plug-ins.

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>

#include "lv2/lv2_ui.h"

namespace plomir {

namespace {

const void* featureData(const LV2_Feature* const* features, const char* uri) {
  if (!features) return nullptr;
  for (const LV2_Feature* const* f = features; *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

// The scale factor in a host's option list, 0 for none.
double scaleIn(const LV2_Options_Option* options, uint32_t key, uint32_t floatType) {
  if (!options || key == 0) return 0.0;
  // A host that lists more options than this is not believed to end its list.
  for (int k = 0; k < 256 && options[k].key != 0; ++k) {
    const LV2_Options_Option& o = options[k];
    if (o.key == key && o.type == floatType && o.size == sizeof(float) && o.value) {
      float v;
      std::memcpy(&v, o.value, sizeof(v));
      return static_cast<double>(v);
    }
  }
  return 0.0;
}


LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
  Lv2UiHost host{};
  host.parent = const_cast<void*>(featureData(features, LV2_UI__parent));
  host.resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
  host.touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));
  const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
  if (map && map->map) {
    host.scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    host.floatType = map->map(map->handle, LV2_ATOM__Float);
  }
  const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
  host.scale = scaleIn(options, host.scaleKey, host.floatType);
  return createLv2Ui(pluginUri, write, controller, host, widget);
}

void cleanup(LV2UI_Handle h) {
  destroyLv2Ui(static_cast<Lv2Ui*>(h));
}

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (h) lv2UiPortEvent(*static_cast<Lv2Ui*>(h), port, size, format, buffer);
}

int idle(LV2UI_Handle h) {
  return h ? lv2UiIdle(*static_cast<Lv2Ui*>(h)) : 1;
}

int hostResized(LV2UI_Feature_Handle h, int width, int height) {
  return h ? lv2UiHostResized(*static_cast<Lv2Ui*>(h), width, height) : 1;
}

// The host's later scale factor; the editor asks the host for its new size.
uint32_t setOptions(LV2_Handle h, const LV2_Options_Option* options) {
  if (!h) return LV2_OPTIONS_ERR_UNKNOWN;
  const Lv2Ui& ui = *static_cast<Lv2Ui*>(h);
  const double scale = scaleIn(options, ui.scaleKey, ui.floatType);
  if (scale == 0.0) return LV2_OPTIONS_ERR_BAD_KEY;
  return lv2UiSetScale(*static_cast<Lv2Ui*>(h), scale) ? LV2_OPTIONS_SUCCESS : LV2_OPTIONS_ERR_BAD_VALUE;
}

uint32_t getOptions(LV2_Handle, LV2_Options_Option*) {
  return LV2_OPTIONS_ERR_BAD_KEY;
}

const LV2UI_Idle_Interface kIdle = {idle};
const LV2_Options_Interface kOptions = {getOptions, setOptions};
// The host's handle for this interface is the UI's own handle (LV2UI_Resize
// given as extension data is called with the UI instance).
const LV2UI_Resize kResize = {nullptr, hostResized};

const void* extensionData(const char* uri) {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  if (std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &kOptions;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

}  // namespace plomir

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &plomir::kDescriptor : nullptr;
}
