#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>

#include "editor/editor_core.h"
#include "editor/editor_link.h"

namespace plomir {

inline constexpr const char* kLv2UiUri = "urn:plomir-audio:plomir#ui";

struct Lv2Ui;

// The editor's link to an LV2 host: values as the host's port events last
// gave them, edits written to the ports through the host, gestures through
// ui:touch where the host offers it, sizes through ui:resize.
class Lv2UiLink final : public EditorLink {
 public:
  Lv2Ui* ui = nullptr;
  double value(uint32_t id) override;
  void setValue(uint32_t id, double value) override;
  void beginEdit(uint32_t id) override;
  void performEdit(uint32_t id, double value) override;
  void endEdit(uint32_t id) override;
  bool canRequestSize() override;
  bool requestSize(int32_t width, int32_t height) override;
};

// One open editor. Everything runs on the host's UI thread, driven by its
// idle calls; the UI never touches the plug-in instance.
struct Lv2Ui {
  EditorCore core;
  EditorCoreInput input;
  Lv2UiLink link;
  double values[kShownValueCount];
  int32_t channels;
  LV2UI_Write_Function write;
  LV2UI_Controller controller;
  const LV2UI_Resize* hostResize;
  const LV2UI_Touch* hostTouch;
  // The Repair Now port as last written or reported. Either edge repairs, so
  // each repair the editor asks for (its button, a recalled material's press
  // and release) flips the port once: a press and a release written in one go
  // would reach the plug-in as no change at all.
  float repairPort;
  bool repairFlipped;  // since the last idle call
  uint32_t scaleKey;
  uint32_t floatType;
  // The Material Preset output as last reported. A material picked in the
  // editor is shown until the plug-in reports another pick of its own.
  float materialPort;
  uint64_t randomState;
};

// What the host offers, as instantiate finds it in the features.
struct Lv2UiHost {
  void* parent;  // the X11 window to embed in; null: no editor can be made
  const LV2UI_Resize* resize;
  const LV2UI_Touch* touch;
  double scale;  // the host's ui:scaleFactor, 0 for none
  // The URIDs of that option and of its type in the host's map, 0 without one.
  uint32_t scaleKey;
  uint32_t floatType;
};

// Null without a parent, for an unknown plug-in URI, without a write
// function, or when the window cannot be made.
Lv2Ui* createLv2Ui(const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
                   const Lv2UiHost& host, LV2UI_Widget* widget);
void destroyLv2Ui(Lv2Ui* ui);
void lv2UiPortEvent(Lv2Ui& ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
int lv2UiIdle(Lv2Ui& ui);
int lv2UiHostResized(Lv2Ui& ui, int width, int height);
// A scale factor the host sets while the editor is open; false outside 1 to 4
// or when the size for it is not had, the editor then as it was.
bool lv2UiSetScale(Lv2Ui& ui, double scale);

}  // namespace plomir
