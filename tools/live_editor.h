#pragma once

#include <string>

#include "pluginterfaces/gui/iplugview.h"

struct _XDisplay;
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tools/live_run_loop.h"

namespace plomir::tool {

// The editor in a top-level X11 window titled "PLOMIR", with the tool as
// its host: the window's plug frame (resizeView resizes the window, then
// tells the view), the tool's loop as the view's run loop, and the window
// manager's close button as the end of the program.
class LiveEditor : public Steinberg::IPlugFrame, public Steinberg::Linux::IEventHandler {
public:
    LiveEditor() = default;
    LiveEditor(const LiveEditor&) = delete;
    LiveEditor& operator=(const LiveEditor&) = delete;
    ~LiveEditor() { close(); }

    // Opens the controller's view in a new window. False with why when there
    // is no display, or the plug-in has no view for an X11 window.
    bool open(Steinberg::Vst::IEditController& controller, LiveRunLoop& loop, std::string& why);
    // The same for a view already made; the editor takes over its reference.
    bool openView(Steinberg::IPlugView* view, LiveRunLoop& loop, std::string& why);
    void close();
    // The window's close button was pressed, or the window went away.
    bool closeRequested() const { return closeRequested_; }
    // The window's size as last set.
    int width() const { return width_; }
    int height() const { return height_; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;

private:
    void resizeWindow(int width, int height);

    ::_XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    Steinberg::IPlugView* view_ = nullptr;
    LiveRunLoop* loop_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool attached_ = false;
    bool closeRequested_ = false;
};

}  // namespace plomir::tool
