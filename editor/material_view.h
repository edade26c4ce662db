#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_core.h"
#include "editor/host_edits.h"
#include "editor/interaction.h"
#include "editor/run_loop_link.h"
#include "module/vst3_linux_faces.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace plomir {

class MaterialController;

// What the view keeps for its host besides the editor itself. A base ahead of
// the editor core, so that the count follows the five tables.
struct MaterialViewHost {
    std::atomic<int32_t> refCount;
    MaterialController* controller;
    Steinberg::IPlugFrame* frame;
    RunLoopLink runLoop;  // the host run loop's ticks and window events while attached
    ControllerLink controllerLink;  // the core's link
};

// The editor's plug view: the editor core behind the VST 3 faces. The host
// reaches it through the first four tables; the window reaches it through the
// fifth, which no identifier yields.
class MaterialView : public Steinberg::IPlugView,
                     public Steinberg::Linux::ITimerHandler,
                     public Steinberg::Linux::IEventHandler,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public EditorCallbacks,
                     public MaterialViewHost,
                     public EditorCore {
public:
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

}  // namespace plomir
