#pragma once

#include <atomic>
#include <cstdint>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_size.h"
#include "editor/platform/platform_window.h"
#include "editor/run_loop_link.h"
#include "module/vst3_linux_faces.h"
#include "params/param_table.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace plomir {

class MaterialController;

// What a frame shows: the renderer's whole input, the mouse in layout pixels.
// The canvas holds the frame of these once shown is set.
struct FrameInputs {
    double values[kParamCount];
    bool listOpen;
    int32_t dragTarget;
    int32_t mouseX;
    int32_t mouseY;
};

// The editor's plug view. The host reaches it through the first four tables;
// the window reaches it through the fifth, which no identifier yields.
class MaterialView : public Steinberg::IPlugView,
                     public Steinberg::Linux::ITimerHandler,
                     public Steinberg::Linux::IEventHandler,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public EditorCallbacks {
public:
    std::atomic<int32_t> refCount;
    MaterialController* controller;
    Steinberg::IPlugFrame* frame;
    PlatformWindow* window;
    // At the view's size. Pixels are allocated at the first attach and kept
    // until destruction, replaced only when the size changes.
    Canvas canvas;
    uint32_t* scratch;  // the scaled frame's work pixels beside the canvas; null where it needs none
    FrameInputs shownInputs;
    bool shown;  // the canvas holds the frame of shownInputs, and the window has it
    int32_t sizesTaken;  // counts the sizes onSize took, so a request knows when the host answered it
    // A size the host imposed through onSize alone, which was refused; the
    // next tick asks the host for the nearest editor size once.
    int64_t refusedWidth;
    int64_t refusedHeight;
    bool snapPending;
    bool listOpen;
    int32_t dragTarget;
    int32_t dragStartX;
    int32_t dragStartY;
    double dragStartValue;
    int32_t lastMouseX;
    int32_t lastMouseY;
    RunLoopLink runLoop;  // the host run loop's ticks and window events while attached

    explicit MaterialView(MaterialController* owner);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* newFrame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    void PLUGIN_API onTimer() override;
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;

    void paint() override;
    void mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) override;
    void mouseMove(int32_t x, int32_t y, bool shift) override;
    void mouseUp(int32_t x, int32_t y) override;
    void mouseWheel(int32_t x, int32_t y, double steps) override;
    void tick() override;
};

// The view for createView("editor"): count 1, owned by the caller, holding one
// reference on the controller. Null without a controller or without memory.
Steinberg::IPlugView* createMaterialView(MaterialController* controller);

// Renders the whole frame from the controller's values and copies it to the
// window when it would differ from the frame the window shows, or always when
// the window lost it; nothing while the view has no window or no pixels.
void redrawNow(MaterialView& view);
void showFrame(MaterialView& view);

}  // namespace plomir
