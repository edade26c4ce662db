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

double scaleFactorOf(const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
  if (!map || !map->map || !options) return 0.0;
  const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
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
  host.scale = scaleFactorOf(features);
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

const LV2UI_Idle_Interface kIdle = {idle};
// The host's handle for this interface is the UI's own handle (LV2UI_Resize
// given as extension data is called with the UI instance).
const LV2UI_Resize kResize = {nullptr, hostResized};

const void* extensionData(const char* uri) {
  if (!uri) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

}  // namespace plomir

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &plomir::kDescriptor : nullptr;
}
