// plomir live's editor window as the host of a view double, on a virtual
// display: sized from the view, resized when the view asks (the view is told
// once the window has its size), a user's resize taken as far as the view's
// constraint allows, the view's timer served by the tool's loop, and the
// window manager's close button noticed.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/live_editor.h"
#include "tools/live_run_loop.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using plomir::tool::LiveEditor;
using plomir::tool::LiveRunLoop;

bool sameId(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// A view as small as the host needs: a size, optionally resizable with a
// constraint (width a multiple of 100, at least 400 by 300), a timer
// registered with the frame's run loop while attached.
class ViewDouble : public IPlugView, public Linux::ITimerHandler {
public:
    ViewRect size{0, 0, 600, 400};
    bool resizable = false;
    IPlugFrame* frame = nullptr;
    Linux::IRunLoop* loop = nullptr;
    std::vector<ViewRect> sizesTold;
    int ticks = 0;
    // Starts at 1, the reference handed to the editor; the close test expects it back at 0.
    int refs = 1;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        // Both bases derive from FUnknown, so the cast picks one of them. Each interface sits at
        // its own address inside the object, and returning a plain this would give callers the
        // wrong table of functions.
        if (sameId(iid, FUnknown_iid) || sameId(iid, IPlugView_iid)) *obj = static_cast<IPlugView*>(this);
        if (sameId(iid, Linux::ITimerHandler_iid)) *obj = static_cast<Linux::ITimerHandler*>(this);
        return *obj ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    // Counts without deleting: the view is a member of the fixture, which owns it.
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override {
        return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API attached(void*, FIDString) override {
        void* obj = nullptr;
        // The loop is reached through the frame, so setFrame has to come before attached; without
        // a frame no timer is registered and ticks stays 0.
        if (frame && frame->queryInterface(Linux::IRunLoop_iid, &obj) == kResultOk) {
            loop = static_cast<Linux::IRunLoop*>(obj);
            loop->registerTimer(this, 10);
        }
        return kResultOk;
    }
    tresult PLUGIN_API removed() override {
        // Unregisters while the pointer is still held. Clearing loop afterwards makes a second
        // call do nothing and lets a test see that removed ran.
        if (loop) loop->unregisterTimer(this);
        loop = nullptr;
        return kResultOk;
    }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect* out) override {
        *out = size;
        return kResultOk;
    }
    tresult PLUGIN_API onSize(ViewRect* newSize) override {
        sizesTold.push_back(*newSize);
        size = *newSize;
        return kResultOk;
    }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame* f) override {
        frame = f;
        return kResultOk;
    }
    tresult PLUGIN_API canResize() override { return resizable ? kResultTrue : kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override {
        // Integer division rounds the width down to a hundred: 750 gives 7 * 100 = 700, and 350
        // gives 300, raised to 400. The height has a minimum but no step, so 450 stays 450.
        const int32 width = std::max(400, rect->getWidth() / 100 * 100);
        const int32 height = std::max(300, rect->getHeight());
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return kResultOk;
    }
    void PLUGIN_API onTimer() override { ++ticks; }
};

class X11LiveWindowTest : public ::testing::Test {
protected:
    Display* display = nullptr;
    LiveRunLoop loop;
    LiveEditor editor;
    ViewDouble view;

    void SetUp() override {
        if (!std::getenv("PLOMIR_X11_TESTS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs PLOMIR_X11_TESTS=1 and a virtual X display";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        // Closes the editor while the view still exists: members are destroyed in reverse order,
        // the view first. This also runs after a skipped SetUp, when display is still null, and
        // after a test that already closed the editor.
        editor.close();
        if (display) XCloseDisplay(display);
    }

    Window window() {
        Window root = 0, parent = 0, found = None;
        Window* children = nullptr;
        unsigned count = 0;
        // Lists just the direct children of the root window, so the title is found as long as no
        // window manager wraps the window in a frame of its own. With no match the result is None.
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned k = 0; k < count; ++k) {
            char* title = nullptr;
            if (XFetchName(display, children[k], &title) && title) {
                if (std::strcmp(title, "PLOMIR") == 0) found = children[k];
                XFree(title);
            }
        }
        if (children) XFree(children);
        return found;
    }
    // The window's size once the loop has served what the server sent.
    std::pair<int, int> settledSize() {
        // Runs for the full 200 ms instead of stopping at the first change, so a size that is
        // corrected afterwards is read in its final state.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until) loop.runOnce(10);
        XWindowAttributes a{};
        XGetWindowAttributes(display, window(), &a);
        return {a.width, a.height};
    }
};

TEST_F(X11LiveWindowTest, SizedFromTheViewAndResizedWhenItAsks) {
    std::string why;
    ASSERT_TRUE(editor.openView(&view, loop, why)) << why;
    ASSERT_NE(window(), None);
    EXPECT_EQ(settledSize(), std::make_pair(600, 400));
    // settledSize has just turned the loop for 200 ms, ample for a 10 ms timer.
    EXPECT_GT(view.ticks, 0) << "the view's timer runs in the tool's loop";

    ViewRect wanted{0, 0, 900, 500};
    EXPECT_EQ(view.frame->resizeView(&view, &wanted), kResultOk);
    EXPECT_EQ(settledSize(), std::make_pair(900, 500));
    // Stops the test here if nothing was told, since back() on an empty vector is undefined.
    ASSERT_FALSE(view.sizesTold.empty());
    EXPECT_EQ(view.sizesTold.back().getWidth(), 900);
    EXPECT_EQ(view.sizesTold.back().getHeight(), 500);

    // A width of 0 is refused, and so is a null view even with a valid size.
    ViewRect wrong{0, 0, 0, 500};
    EXPECT_EQ(view.frame->resizeView(&view, &wrong), kInvalidArgument);
    EXPECT_EQ(view.frame->resizeView(nullptr, &wanted), kInvalidArgument);
}

// A user's resize: a view that cannot resize keeps its window's size; one
// that can gets the nearest size its constraint allows, and the window that.
TEST_F(X11LiveWindowTest, UserResizeFollowsTheViewsConstraint) {
    std::string why;
    ASSERT_TRUE(editor.openView(&view, loop, why)) << why;
    settledSize();
    XResizeWindow(display, window(), 750, 450);
    // Waits until the server has handled the resize, so its event is under way before the loop is
    // turned.
    XSync(display, False);
    EXPECT_EQ(settledSize(), std::make_pair(600, 400));
    // Empty also means that opening the window did not call onSize.
    EXPECT_TRUE(view.sizesTold.empty());

    // canResize reads this flag at each call, so the same open view now accepts a resize.
    view.resizable = true;
    XResizeWindow(display, window(), 750, 450);
    XSync(display, False);
    EXPECT_EQ(settledSize(), std::make_pair(700, 450));
    ASSERT_FALSE(view.sizesTold.empty());
    EXPECT_EQ(view.sizesTold.back().getWidth(), 700);
}

TEST_F(X11LiveWindowTest, CloseButtonIsNoticedAndTheViewLetGo) {
    std::string why;
    ASSERT_TRUE(editor.openView(&view, loop, why)) << why;
    settledSize();
    // Builds the message a window manager sends for its close button: WM_PROTOCOLS carrying
    // WM_DELETE_WINDOW as the first 32-bit item.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window();
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the editor.
    XSendEvent(display, window(), False, NoEventMask, &close);
    XSync(display, False);
    // Ends as soon as the request is seen, and gives up after 20 turns so that a lost message
    // fails the test instead of hanging it.
    for (int k = 0; k < 20 && !editor.closeRequested(); ++k) loop.runOnce(10);
    EXPECT_TRUE(editor.closeRequested());
    editor.close();
    EXPECT_EQ(view.loop, nullptr) << "removed unregisters the view's timer";
    EXPECT_EQ(view.frame, nullptr);
    EXPECT_EQ(view.refs, 0) << "the editor released the view it was given";
    XSync(display, False);
    EXPECT_EQ(window(), None);
}

}  // namespace
}  // namespace plomir::test
