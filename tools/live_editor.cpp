/*
 * Hosts the plug-in's editor view in an X11 window and keeps the sizes of the two in step. Opening
 * connects to the display, makes the window, registers the connection with the run loop and
 * attaches the view; any failure goes through close, which undoes whatever was done so far. Later
 * the loop calls onFDIsSet for window events, while the view asks for a new size through
 * resizeView. The stored width and height link both paths: they tell a user's resize from one made
 * here. A close request only sets a flag, which the owner polls.
 */
#include "tools/live_editor.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plomir::tool {

using namespace Steinberg;

namespace {

// sizeof takes the type because an array parameter is a pointer, whose size would cover only part
// of the id.
bool sameId(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// Xlib's own handler ends the process on any error, which would lose the
// state; a request on a window someone else destroyed is no reason to stop.
int reportXError(Display* display, XErrorEvent* error) {
    char text[128];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "plomir live: X error ignored: %s (request %d)\n", text, error->request_code);
    // Xlib ignores this value; returning at all is what lets the program go on.
    return 0;
}

}  // namespace

// The run loop is offered only while loop_ is set. FUnknown is answered through IPlugFrame because
// both bases derive from it and a plain cast would be ambiguous.
tresult PLUGIN_API LiveEditor::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (sameId(iid, FUnknown_iid) || sameId(iid, IPlugFrame_iid)) {
        *obj = static_cast<IPlugFrame*>(this);
    } else if (sameId(iid, Linux::IRunLoop_iid) && loop_) {
        *obj = static_cast<Linux::IRunLoop*>(loop_);
    } else if (sameId(iid, Linux::IEventHandler_iid)) {
        *obj = static_cast<Linux::IEventHandler*>(this);
    } else {
        return kNoInterface;
    }
    return kResultOk;
}

// createView may return null; openView then reports that there is no editor.
bool LiveEditor::open(Vst::IEditController& controller, LiveRunLoop& loop, std::string& why) {
    return openView(controller.createView(Vst::ViewType::kEditor), loop, why);
}

bool LiveEditor::openView(IPlugView* view, LiveRunLoop& loop, std::string& why) {
    close();
    closeRequested_ = false;
    // Stored before the first check so that close releases the reference on each failure path.
    view_ = view;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        why = "no display (DISPLAY is not set) for the editor";
        close();
        return false;
    }
    display_ = XOpenDisplay(nullptr);
    // The handler is process-wide, not tied to this display, and stays in place after close.
    XSetErrorHandler(reportXError);
    if (!display_) {
        why = std::string("the display ") + name + " does not answer";
        close();
        return false;
    }
    if (!view_ || view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        why = "the plug-in has no editor for an X11 window";
        close();
        return false;
    }
    ViewRect size{};
    if (view_->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0) size = ViewRect{0, 0, 1024, 680};
    width_ = size.getWidth();
    height_ = size.getHeight();

    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), 0, BlackPixel(display_, screen),
                                  BlackPixel(display_, screen));
    XStoreName(display_, window_, "PLOMIR");
    XClassHint hint{const_cast<char*>("plomir"), const_cast<char*>("PLOMIR")};
    XSetClassHint(display_, window_, &hint);
    Atom deleteAtom = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    deleteAtom_ = deleteAtom;
    // Asks the window manager to send a message on its close button; without this it may cut the
    // connection instead.
    XSetWMProtocols(display_, window_, &deleteAtom, 1);
    // This mask brings the ConfigureNotify and DestroyNotify events that onFDIsSet handles.
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    // Xlib buffers requests. A view using a connection of its own can find the window only once
    // they have been sent.
    XFlush(display_);

    // Set before setFrame and attached, since the view may query its frame for the run loop during
    // either call.
    loop_ = &loop;
    loop.registerEventHandler(this, ConnectionNumber(display_));
    view_->setFrame(this);
    if (view_->attached(reinterpret_cast<void*>(window_), kPlatformTypeX11EmbedWindowID) != kResultOk) {
        why = "the plug-in's editor refused the window";
        close();
        return false;
    }
    attached_ = true;
    XFlush(display_);
    return true;
}

// Undoes the opening in reverse: the view leaves before its window is destroyed, and the
// descriptor is unregistered before the display closes it. Cleared fields make repeated calls and
// half-finished openings harmless.
void LiveEditor::close() {
    if (view_) {
        if (attached_) view_->removed();
        attached_ = false;
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    if (loop_) loop_->unregisterEventHandler(this);
    loop_ = nullptr;
    if (display_) {
        if (window_) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    display_ = nullptr;
    window_ = 0;
}

// The size is stored before the request, so the ConfigureNotify it causes matches and is not taken
// for a user's drag.
void LiveEditor::resizeWindow(int width, int height) {
    width_ = width;
    height_ = height;
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
}

tresult PLUGIN_API LiveEditor::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || view != view_ || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
        return kInvalidArgument;
    resizeWindow(newSize->getWidth(), newSize->getHeight());
    return view_->onSize(newSize);
}

void PLUGIN_API LiveEditor::onFDIsSet(Linux::FileDescriptor) {
    // Drains the whole queue: Xlib may already have read several events from the socket, which
    // would then no longer show as readable.
    while (display_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom_) {
            closeRequested_ = true;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            // The window is already gone, so close must not destroy it again.
            window_ = 0;
            closeRequested_ = true;
        } else if (event.type == ConfigureNotify && event.xconfigure.window == window_ &&
                   (event.xconfigure.width != width_ || event.xconfigure.height != height_) && view_) {
            // The user dragged the window's edge: a view that can resize gets
            // the nearest size it takes; one that cannot keeps its window.
            ViewRect wanted{0, 0, event.xconfigure.width, event.xconfigure.height};
            // checkSizeConstraint may alter wanted. If a drag to 1100x700 becomes 1100x730, the
            // stored size is first 1100x700, the comparison sees the difference, and the window is
            // resized to 1100x730.
            if (view_->canResize() == kResultTrue && view_->checkSizeConstraint(&wanted) == kResultOk &&
                view_->onSize(&wanted) == kResultOk) {
                width_ = event.xconfigure.width;
                height_ = event.xconfigure.height;
                if (wanted.getWidth() != width_ || wanted.getHeight() != height_)
                    resizeWindow(wanted.getWidth(), wanted.getHeight());
            } else {
                // The view refused, so the window returns to the last size both agreed on.
                resizeWindow(width_, height_);
            }
        }
    }
}

}  // namespace plomir::tool
