/*
 * Connects the host's window, timer and descriptor callbacks to an editor core, and gives that
 * core a link to the plug-in's values and edit queue. create builds the editor without a window,
 * setParent attaches it to the host's window, and on Linux it also registers the timer whose ticks
 * drive it. Callbacks that need the editor reach it through guiOf, which gives none off the main
 * thread or before create. An edit goes from the link into the queue, the host is asked for a
 * flush, and value() shows the edit until it is taken or a load replaces it.
 */
#include "clap/clap_gui.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "clap/clap_plugin.h"
#include "editor/draw/editor_size.h"
#include "editor/editor_core.h"
#include "editor/editor_link.h"
#include "editor/platform/platform_window.h"
#include "module/memory.h"
#include "params/param_table.h"

namespace plomir {

namespace {

#ifdef _WIN32
constexpr const char* kWindowApi = clap::kWindowApiWin32;
#else
constexpr const char* kWindowApi = clap::kWindowApiX11;
#endif

}  // namespace

// The editor's view of the plug-in: values as the host sees them (with the
// editor's own edits shown until the audio side took them or a loaded state
// replaced them), edits queued for the host.
class ClapEditorLink final : public EditorLink {
 public:
  // Set by create before the core receives the link; the methods use it without a null check.
  ClapPlugin* plugin = nullptr;
  double edited[kEditableParamCount] = {};
  // The queue's write position just after the edit was pushed; it means something only while the
  // parameter's bit is set in editedMask and clear in unqueuedMask.
  uint32_t editedAt[kEditableParamCount] = {};
  uint32_t editedMask = 0;
  // Values set but not yet queued: no record carries them, so the queue's
  // progress says nothing about them until performEdit queues one. A material
  // recall sets every value before it queues any.
  uint32_t unqueuedMask = 0;

  // Looks for the first source that applies: a meter for ids past the editable ones, then the
  // editor's own pending edit, then the plug-in's shown or current value.
  double value(uint32_t id) override {
    if (id >= kEditableParamCount) {
      return id < kParamCount ? loadStateValue(plugin->meters[id - kEditableParamCount]) : 0.0;
    }
    const uint32_t bit = 1u << id;
    if ((editedMask & bit) != 0) {
      if ((unqueuedMask & bit) != 0) return edited[id];
      if (!editsTaken(plugin->edits, editedAt[id]) && !editBeforeLoad(plugin->edits, editedAt[id])) return edited[id];
      // The edit was taken or a load replaced it, so from here on the plug-in's value counts
      // again.
      editedMask &= ~bit;
    }
    const bool shown = (plugin->shownMask.load() >> id) & 1u;
    return loadStateValue(shown ? plugin->shownValues[id] : plugin->core.currentValues.values[id]);
  }
  // Changes only what the editor shows; neither host nor core hears of it until performEdit.
  void setValue(uint32_t id, double v) override {
    if (id >= kEditableParamCount) return;
    edited[id] = v;
    editedMask |= 1u << id;
    unqueuedMask |= 1u << id;
  }
  void beginEdit(uint32_t id) override { queue(kEditBegin, id, 0.0); }
  void performEdit(uint32_t id, double v) override {
    queue(kEditValue, id, v);
    if (id < kEditableParamCount) {
      edited[id] = v;
      // Read after the push, so the position lies just past this edit's record. If the queue was
      // full, it marks the older records instead, and the edit is shown until those are taken.
      editedAt[id] = plugin->edits.written.load();
      editedMask |= 1u << id;
      unqueuedMask &= ~(1u << id);
    }
  }
  void endEdit(uint32_t id) override { queue(kEditEnd, id, 0.0); }
  bool canRequestSize() override { return plugin->hostGui && plugin->hostGui->requestResize; }
  bool requestSize(int32_t width, int32_t height) override {
    // Sizes must be positive before the casts, which would turn a negative one into a huge
    // unsigned size.
    if (!canRequestSize() || width <= 0 || height <= 0) return false;
    return plugin->hostGui->requestResize(plugin->host, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  }

 private:
  void queue(uint32_t kind, uint32_t id, double v) {
    // The record is pushed before the flush is requested, so a flush that follows at once already
    // finds it.
    if (id >= kEditableParamCount || !pushEdit(plugin->edits, EditRecord{kind, id, v})) return;
    // The host takes edits in its next process or flush call; it is asked
    // for one once per batch.
    if (!plugin->flushRequested.exchange(true) && plugin->hostParams && plugin->hostParams->requestFlush)
      plugin->hostParams->requestFlush(plugin->host);
  }
};

// One heap block per open editor. Its members point at each other (input.core is the core beside
// it), so it must not be moved or copied. timer and fd count only while their registered flags are
// set.
struct ClapGui {
  EditorCore core;
  EditorCoreInput input;
  ClapEditorLink link;
  clap::Id timer;
  bool timerRegistered;
  int fd;
  bool fdRegistered;
  bool visible;
};

namespace {

bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Sets p in every case, even when it returns null, and p itself is null when the plug-in is not
// recognised.
ClapGui* guiOf(const clap::Plugin* plugin, ClapPlugin*& p) {
  p = clapPluginOf(plugin);
  return p && onMainThread(*p) ? p->gui : nullptr;
}

// Linux hosts must tick the editor: without their timer there is no editor.
bool hostServesEditor(const ClapPlugin& p) {
#ifdef _WIN32
  (void)p;
  return true;
#else
  // Both calls are required, as a timer that could not be unregistered would outlive the editor.
  return p.hostTimers && p.hostTimers->registerTimer && p.hostTimers->unregisterTimer;
#endif
}

// Hosts may ask a probe instance, made with a host that offers no extensions
// at all (Qtractor does), whether there is an editor, and open it on another:
// the answer depends on the window system alone, and create is what refuses
// a host without a timer.
bool PLOMIR_CLAP_CALL isApiSupported(const clap::Plugin* plugin, const char* api, bool floating) {
  ClapPlugin* p = clapPluginOf(plugin);
  return p && !floating && sameText(api, kWindowApi);
}

bool PLOMIR_CLAP_CALL getPreferredApi(const clap::Plugin* plugin, const char** api, bool* floating) {
  if (!clapPluginOf(plugin) || !api || !floating) return false;
  *api = kWindowApi;
  *floating = false;
  return true;
}

bool PLOMIR_CLAP_CALL create(const clap::Plugin* plugin, const char* api, bool floating) {
  ClapPlugin* p = clapPluginOf(plugin);
  // An instance has at most one editor, so a second create fails until destroy has run.
  if (!p || !onMainThread(*p) || p->gui || !isApiSupported(plugin, api, floating) || !hostServesEditor(*p))
    return false;
  void* block = allocZeroed(sizeof(ClapGui));
  if (!block) return false;
  // Built in place in the zeroed block, which is why destroyClapGui calls the destructor by hand
  // and then frees the block.
  ClapGui* g = new (block) ClapGui{};
  g->link.plugin = p;
  g->input.core = &g->core;
  g->fd = -1;
  // The scale is kept in the plug-in, so an editor opened again starts from the last one accepted
  // by setScale.
  initEditorCore(g->core, &g->link, &g->input, startingEditorSize(p->editorScale), &p->randomState, p);
  // Stored last, so guiOf only hands out an editor that is fully set up.
  p->gui = g;
  return true;
}

void PLOMIR_CLAP_CALL destroy(const clap::Plugin* plugin) {
  ClapPlugin* p = clapPluginOf(plugin);
  if (p && onMainThread(*p)) destroyClapGui(*p);
}

bool PLOMIR_CLAP_CALL setScale(const clap::Plugin* plugin, double scale) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  if (!g || !editorSetScale(g->core, scale)) return false;
  p->editorScale = scale;
  return true;
}

bool PLOMIR_CLAP_CALL getSize(const clap::Plugin* plugin, uint32_t* width, uint32_t* height) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  if (!g || !width || !height) return false;
  *width = static_cast<uint32_t>(g->core.canvas.width);
  *height = static_cast<uint32_t>(g->core.canvas.height);
  return true;
}

bool PLOMIR_CLAP_CALL canResize(const clap::Plugin* plugin) {
  ClapPlugin* p = nullptr;
  return guiOf(plugin, p) != nullptr;
}

bool PLOMIR_CLAP_CALL getResizeHints(const clap::Plugin* plugin, clap::GuiResizeHints* hints) {
  ClapPlugin* p = nullptr;
  if (!guiOf(plugin, p) || !hints) return false;
  // The size at scale 1 serves as the aspect ratio the host should keep while resizing either way.
  const EditorSize base = editorSizeForScale(1.0);
  *hints = clap::GuiResizeHints{true, true, true, static_cast<uint32_t>(base.width), static_cast<uint32_t>(base.height)};
  return true;
}

bool PLOMIR_CLAP_CALL adjustSize(const clap::Plugin* plugin, uint32_t* width, uint32_t* height) {
  ClapPlugin* p = nullptr;
  if (!guiOf(plugin, p) || !width || !height) return false;
  const EditorSize size = nearestEditorSize(*width, *height);
  *width = static_cast<uint32_t>(size.width);
  *height = static_cast<uint32_t>(size.height);
  return true;
}

bool PLOMIR_CLAP_CALL setSize(const clap::Plugin* plugin, uint32_t width, uint32_t height) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  return g && editorSetSize(g->core, width, height) == EditorResult::kOk;
}

bool PLOMIR_CLAP_CALL setParent(const clap::Plugin* plugin, const clap::Window* window) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  // A core that already has a window is not attached again.
  if (!g || !window || !sameText(window->api, kWindowApi) || g->core.window) return false;
#ifdef _WIN32
  void* parent = window->win32;
#else
  // An X11 window is an integer id, not an address; it only travels in a pointer so that both
  // platforms share one call.
  void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window->x11));
#endif
  if (editorAttach(g->core, parent) != EditorResult::kOk) return false;
#ifndef _WIN32
  // No null check is needed: create refused hosts without timer support. The editor cannot run
  // without ticks, so a failure here undoes the attach.
  if (!p->hostTimers->registerTimer(p->host, kEditorTickIntervalMs, &g->timer)) {
    editorDetach(g->core);
    return false;
  }
  g->timerRegistered = true;
  const int fd = editorEventDescriptor(g->core);
  // Optional, unlike the timer: without a registered descriptor, onTimer still polls at each tick.
  if (fd >= 0 && p->hostFds && p->hostFds->registerFd && p->hostFds->registerFd(p->host, fd, clap::kPosixFdRead)) {
    g->fd = fd;
    g->fdRegistered = true;
  }
#endif
  g->visible = true;
  return true;
}

// Floating windows are refused by isApiSupported, so there is no window of the editor's own to
// make transient or to title.
bool PLOMIR_CLAP_CALL setTransient(const clap::Plugin*, const clap::Window*) { return false; }

void PLOMIR_CLAP_CALL suggestTitle(const clap::Plugin*, const char*) {}

bool PLOMIR_CLAP_CALL show(const clap::Plugin* plugin) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  if (!g) return false;
  g->visible = true;
  // Called here and not left to the next tick.
  showFrame(g->core);
  return true;
}

bool PLOMIR_CLAP_CALL hide(const clap::Plugin* plugin) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  if (!g) return false;
  // Hidden, the editor draws nothing; its window and pixels stay for show.
  g->visible = false;
  return true;
}

void PLOMIR_CLAP_CALL onTimer(const clap::Plugin* plugin, clap::Id id) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  if (!g || !g->timerRegistered || id != g->timer) return;
  // Polled even while hidden, so window events do not pile up; only the tick depends on
  // visibility.
  editorPoll(g->core);
  if (g->visible) editorTick(g->core);
}

void PLOMIR_CLAP_CALL onFd(const clap::Plugin* plugin, int fd, uint32_t) {
  ClapPlugin* p = nullptr;
  ClapGui* g = guiOf(plugin, p);
  if (!g || !g->fdRegistered || fd != g->fd) return;
  // Handles window events as they arrive and leaves ticking to the timer.
  editorPoll(g->core);
}

}  // namespace

// Does nothing without an editor, so a repeated call is harmless. It does not check the thread
// itself; destroy does that before calling.
void destroyClapGui(ClapPlugin& p) {
  ClapGui* g = p.gui;
  if (!g) return;
  // The host's timer and descriptor go first, while the editor still exists; otherwise the host
  // could keep watching a descriptor whose editor is gone.
  if (g->timerRegistered && p.hostTimers && p.hostTimers->unregisterTimer) p.hostTimers->unregisterTimer(p.host, g->timer);
  if (g->fdRegistered && p.hostFds && p.hostFds->unregisterFd) p.hostFds->unregisterFd(p.host, g->fd);
  editorDestroy(g->core);
  // Cleared before the memory is freed, so later callbacks find no editor through guiOf.
  p.gui = nullptr;
  g->~ClapGui();
  freeBlock(g);
}

// Filled by position, so the entries must keep the member order of clap::PluginGui.
const clap::PluginGui kClapGui = {isApiSupported, getPreferredApi, create,       destroy,      setScale,
                                  getSize,        canResize,       getResizeHints, adjustSize, setSize,
                                  setParent,      setTransient,    suggestTitle, show,         hide};
const clap::PluginTimerSupport kClapTimerSupport = {onTimer};
const clap::PluginPosixFdSupport kClapPosixFdSupport = {onFd};

}  // namespace plomir
