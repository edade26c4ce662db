/*
 * Connects one open editor to an LV2 host. Edits leave the editor core through Lv2UiLink, which
 * turns a parameter id into a control port and a normalized value into port units, then calls the
 * host's write function. Port events travel the other way into the values array, which the link
 * hands back to the core. The functions taking an Lv2Ui need one that createLv2Ui returned, and
 * each idle call also permits the next Repair Now flip.
 */
#include "lv2/lv2_ui.h"

#include <cstring>
#include <new>

#include "editor/platform/platform_window.h"
#include "lv2/lv2_ports.h"
#include "module/memory.h"
#include "params/param_table.h"

namespace plomir {

namespace {

// The port of a parameter in the plug-in's layout; false for Material Preset,
// which no input port carries.
bool inputPortOf(const Lv2Ui& ui, uint32_t id, uint32_t& port) {
  const uint32_t first = lv2FirstControlPort(ui.channels);
  for (uint32_t i = 0; i < kLv2ControlInCount; ++i) {
    if (lv2Port(ui.channels, first + i).paramId == id) {
      port = first + i;
      return true;
    }
  }
  return false;
}

// Format 0 is LV2's plain float protocol, so the size passed is that of one float.
void writePort(Lv2Ui& ui, uint32_t port, float value) {
  ui.write(ui.controller, port, sizeof(float), 0, &value);
}

void touch(Lv2Ui& ui, uint32_t id, bool grabbed) {
  uint32_t port = 0;
  if (ui.hostTouch && ui.hostTouch->touch && inputPortOf(ui, id, port)) {
    ui.hostTouch->touch(ui.hostTouch->handle, port, grabbed);
  }
}

}  // namespace

double Lv2UiLink::value(uint32_t id) {
  return id < kShownValueCount ? ui->values[id] : 0.0;
}

void Lv2UiLink::setValue(uint32_t id, double value) {
  if (id < kShownValueCount) ui->values[id] = value;
}

void Lv2UiLink::beginEdit(uint32_t id) {
  touch(*ui, id, true);
}

// Apart from Repair Now, the new value goes to the host alone: ui->values changes through setValue
// or a port event, not here.
void Lv2UiLink::performEdit(uint32_t id, double value) {
  uint32_t port = 0;
  if (!inputPortOf(*ui, id, port)) return;
  if (id == kParamRepairNow) {
    // With repairPort at 0, a press writes 1 and a release before the next idle call writes
    // nothing; after that idle call, the next request writes 0.
    if (!ui->repairFlipped) {
      ui->repairPort = ui->repairPort >= 0.5f ? 0.0f : 1.0f;
      writePort(*ui, port, ui->repairPort);
      ui->repairFlipped = true;
    }
    // The shown value follows the port's level, not the value passed in.
    ui->values[kParamRepairNow] = ui->repairPort >= 0.5f ? 1.0 : 0.0;
    return;
  }
  writePort(*ui, port, static_cast<float>(lv2NormalizedToPort(id, value)));
}

void Lv2UiLink::endEdit(uint32_t id) {
  touch(*ui, id, false);
}

bool Lv2UiLink::canRequestSize() {
  return ui->hostResize != nullptr && ui->hostResize->ui_resize != nullptr;
}

bool Lv2UiLink::requestSize(int32_t width, int32_t height) {
  if (!canRequestSize()) return false;
  // ui_resize returns 0 on success.
  return ui->hostResize->ui_resize(ui->hostResize->handle, width, height) == 0;
}

Lv2Ui* createLv2Ui(const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
                   const Lv2UiHost& host, LV2UI_Widget* widget) {
  if (!pluginUri || !write || !host.parent) return nullptr;
  int32_t channels = 0;
  if (std::strcmp(pluginUri, kLv2StereoUri) == 0) channels = 2;
  if (std::strcmp(pluginUri, kLv2MonoUri) == 0) channels = 1;
  if (channels == 0) return nullptr;
  void* block = allocZeroed(sizeof(Lv2Ui));
  if (!block) return nullptr;
  Lv2Ui* ui = new (block) Lv2Ui();
  ui->channels = channels;
  ui->write = write;
  ui->controller = controller;
  ui->hostResize = host.resize;
  ui->hostTouch = host.touch;
  ui->scaleKey = host.scaleKey;
  ui->floatType = host.floatType;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) ui->values[id] = kMaterialPresets[0].values[id];
  // Link methods dereference ui, so it is set before initEditorCore hands the link to the core.
  ui->link.ui = ui;
  ui->input.core = &ui->core;
  // NaN and factors outside 1 to 4 become 0, which stands for no factor given.
  const double scale = host.scale >= 1.0 && host.scale <= 4.0 ? host.scale : 0.0;
  initEditorCore(ui->core, &ui->link, &ui->input, startingEditorSize(scale), &ui->randomState, ui);
  if (editorAttach(ui->core, host.parent) != EditorResult::kOk) {
    destroyLv2Ui(ui);
    return nullptr;
  }
  if (widget) *widget = reinterpret_cast<LV2UI_Widget>(platformNativeWindow(ui->core.window));
  if (ui->link.canRequestSize()) {
    ui->link.requestSize(static_cast<int32_t>(ui->core.canvas.width), static_cast<int32_t>(ui->core.canvas.height));
  }
  return ui;
}

void destroyLv2Ui(Lv2Ui* ui) {
  if (!ui) return;
  editorDestroy(ui->core);
  ui->~Lv2Ui();
  freeBlock(ui);
}

void lv2UiPortEvent(Lv2Ui& ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (format != 0 || size != sizeof(float) || !buffer) return;
  const uint32_t first = lv2FirstControlPort(ui.channels);
  if (port < first || port >= lv2PortCount(ui.channels)) return;
  float v;
  std::memcpy(&v, buffer, sizeof(v));
  // Phrased so that NaN fails the test as well; infinities and huge magnitudes are dropped before
  // they reach the shown values.
  if (!(v < 3.0e38f && v > -3.0e38f)) return;
  const Lv2Port& p = lv2Port(ui.channels, port);
  double x;
  if (p.kind == Lv2PortKind::kControlIn) {
    x = lv2PortToNormalized(p.paramId, v);
    if (p.paramId == kParamRepairNow) ui.repairPort = v;
  } else if (p.paramId == kParamMaterialPreset) {
    // materialPort starts at 0, so a first report of 0 leaves the initial values alone, while a
    // report of 3 stores 3/7 after snapping.
    if (v == ui.materialPort) return;
    ui.materialPort = v;
    x = snapParamValue(p.paramId, static_cast<double>(v) / 7.0);
  } else {
    x = snapParamValue(p.paramId, static_cast<double>(v) / 100.0);
  }
  ui.values[p.paramId] = x;
}

int lv2UiIdle(Lv2Ui& ui) {
  // Cleared first, so an edit made during this call can flip the port again.
  ui.repairFlipped = false;
  editorPoll(ui.core);
  editorTick(ui.core);
  return 0;
}

bool lv2UiSetScale(Lv2Ui& ui, double scale) {
  return editorSetScale(ui.core, scale);
}

int lv2UiHostResized(Lv2Ui& ui, int width, int height) {
  return editorSetSize(ui.core, width, height) == EditorResult::kOk ? 0 : 1;
}

}  // namespace plomir
