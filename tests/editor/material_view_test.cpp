/*
 * Checks the editor view as a host handles it: reference counts, the interfaces it answers for,
 * attaching to and leaving a parent window, and repainting from the timer. A fake platform stands
 * in for the window system; it counts windows created, destroyed, polled and presented, and
 * remembers the callbacks through which the tests send mouse events. The view starts unattached,
 * so a test that needs a window calls attached itself. Teardown then requires that no fake window
 * is left alive.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "editor/interaction.h"
#include "params/param_table.h"
#include "tests/editor/editor_host.h"

namespace plomir::test {
namespace {

using Steinberg::FUnknown;
using Steinberg::IPlugView;
using Steinberg::kInvalidArgument;
using Steinberg::kNoInterface;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::ViewRect;
namespace Linux = Steinberg::Linux;

class ViewTest : public ViewFixture {
protected:
    void TearDown() override {
        // The base teardown has to run first, so that the count is taken after the fixture has let
        // go of the view.
        ViewFixture::TearDown();
        EXPECT_EQ(liveFakeWindows(), 0);
    }
    // Clears the pointer along with the reference, so nothing touches the view after its last
    // release.
    void releaseView() {
        view->release();
        view = nullptr;
    }
};

TEST_F(ViewTest, CreationHoldsTheControllerAndStartsIdle) {
    EXPECT_EQ(view->refCount.load(), 1);
    // One reference belongs to the fixture and one to the view; the second goes away with the view
    // at the end of the test.
    EXPECT_EQ(controller->refCount.load(), 2);
    EXPECT_EQ(view->controller, controller);
    EXPECT_EQ(view->window, nullptr);
    EXPECT_EQ(view->canvas.pixels, nullptr);
    // The canvas has its size from the start, while its pixels are not allocated until the view is
    // attached.
    EXPECT_EQ(view->canvas.width, 1024);
    EXPECT_EQ(view->canvas.height, 680);
    EXPECT_EQ(view->dragTarget, kDragNone);
    EXPECT_FALSE(view->listOpen);
    EXPECT_EQ(createMaterialView(nullptr), nullptr);

    releaseView();
    EXPECT_EQ(controller->refCount.load(), 1);
}

// Pins the object's memory layout: five table pointers in base class order, then the count. With
// 8-byte pointers the offsets are 0, 8, 16, 24, 32 and 40. Reordering the base classes, or putting
// a member before the count, breaks it.
TEST_F(ViewTest, TablesOpenTheBlockInFaceOrderFollowedByTheCount) {
    const char* block = reinterpret_cast<const char*>(view);
    const auto offsetOf = [block](const void* face) { return static_cast<const char*>(face) - block; };
    EXPECT_EQ(offsetOf(static_cast<IPlugView*>(view)), 0);
    EXPECT_EQ(offsetOf(static_cast<Linux::ITimerHandler*>(view)), 1 * static_cast<std::ptrdiff_t>(sizeof(void*)));
    EXPECT_EQ(offsetOf(static_cast<Linux::IEventHandler*>(view)), 2 * static_cast<std::ptrdiff_t>(sizeof(void*)));
    EXPECT_EQ(offsetOf(static_cast<Steinberg::IPlugViewContentScaleSupport*>(view)),
              3 * static_cast<std::ptrdiff_t>(sizeof(void*)));
    EXPECT_EQ(offsetOf(static_cast<EditorCallbacks*>(view)), 4 * static_cast<std::ptrdiff_t>(sizeof(void*)));
    EXPECT_EQ(offsetOf(&view->refCount), 5 * static_cast<std::ptrdiff_t>(sizeof(void*)));
}

TEST_F(ViewTest, QueryInterfaceAnswersTheSameOnEveryFace) {
    IPlugView* plugView = view;
    Linux::ITimerHandler* timer = view;
    Linux::IEventHandler* events = view;
    Steinberg::IPlugViewContentScaleSupport* scale = view;
    FUnknown* faces[] = {plugView, timer, events, scale};
    struct Case {
        const Steinberg::TUID& iid;
        FUnknown* expected;
    };
    // Whichever face is asked, an id gives the same pointer, and FUnknown gives the plug view
    // face. COM-style identity depends on this: two pointers belong to one object if their
    // FUnknown pointers are equal.
    const Case cases[] = {
        {iid::kFUnknown, plugView},
        {iid::kIPlugView, plugView},
        {iid::kITimerHandler, timer},
        {iid::kIEventHandler, events},
        {iid::kIPlugViewContentScaleSupport, scale},
    };
    int32_t count = 1;
    for (FUnknown* face : faces) {
        for (const Case& c : cases) {
            void* out = nullptr;
            ASSERT_EQ(face->queryInterface(c.iid, &out), kResultOk);
            EXPECT_EQ(out, static_cast<void*>(c.expected));
            EXPECT_EQ(view->refCount.load(), ++count);
        }
        for (const Steinberg::TUID* other : {&iid::kIRunLoop, &iid::kIPlugFrame, &iid::kIEditController}) {
            // Starts out non-null to show that a refused query overwrites the caller's pointer
            // with null.
            void* out = view;
            EXPECT_EQ(face->queryInterface(*other, &out), kNoInterface);
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(face->queryInterface(iid::kIPlugView, nullptr), kInvalidArgument);
        EXPECT_EQ(view->refCount.load(), count);
    }
    // The faces share one count: releasing through any of them reaches the view.
    for (int32_t i = 0; i < 5; ++i) {
        // The queries above added 4 * 5 = 20 references, taking the count from 1 to 21, and these
        // 20 releases bring it back to 1. The rotating index mixes the faces, so a reference need
        // not be returned through the face that gave it.
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(faces[(i + k) % 4]->release(), static_cast<Steinberg::uint32>(--count));
    }
    EXPECT_EQ(view->addRef(), 2u);
    EXPECT_EQ(view->release(), 1u);
}

TEST_F(ViewTest, OnlyThisBuildsWindowTypeIsSupported) {
    struct Case {
        const char* type;
        bool supported;
    };
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    // The name has to match exactly: another case, a trailing space or a shortened name is
    // refused, and so are an empty string and null.
    const Case cases[] = {
        {"HWND", windows},     {"X11EmbedWindowID", !windows}, {"hwnd", false}, {"HWND ", false},
        {"X11EmbedWindow", false}, {"NSView", false},           {"", false},     {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.supported ? kResultTrue : kResultFalse)
            << (c.type ? c.type : "null");
        if (!c.supported) {
            EXPECT_EQ(view->attached(&parentWindow, c.type), kResultFalse);
            EXPECT_EQ(fakePlatform.created, 0);
        }
    }
    // A missing parent is refused even with the right type, and before any canvas memory is
    // allocated.
    EXPECT_EQ(view->attached(nullptr, kHostWindowType), kResultFalse);
    EXPECT_EQ(fakePlatform.created, 0);
    EXPECT_EQ(view->canvas.pixels, nullptr);
}

TEST_F(ViewTest, AttachCreatesOneWindowAndShowsAFrameAtOnce) {
    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    EXPECT_EQ(fakePlatform.created, 1);
    EXPECT_EQ(fakePlatform.lastParent, &parentWindow);
    EXPECT_EQ(fakePlatform.lastCallbacks, static_cast<EditorCallbacks*>(view));
    EXPECT_EQ(fakePlatform.lastWidth, 1024);
    EXPECT_EQ(fakePlatform.lastHeight, 680);
    EXPECT_EQ(fakePlatform.presented, 1);
    EXPECT_EQ(fakePlatform.lastPixels, view->canvas.pixels);
    EXPECT_EQ(fakePlatform.lastPresentWindow, view->window);
    ASSERT_NE(view->canvas.pixels, nullptr);
    EXPECT_NE(view->canvas.pixels[0], 0u);  // the frame was rendered before it was shown

    // A second attach without removal is refused and creates no window.
    EXPECT_EQ(view->attached(&parentWindow, kHostWindowType), kResultFalse);
    EXPECT_EQ(fakePlatform.created, 1);

    const uint32_t* pixels = view->canvas.pixels;
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(fakePlatform.destroyed, 1);
    EXPECT_EQ(view->window, nullptr);
    // Removal destroys the window but keeps the pixel buffer, and attaching again uses the same
    // one. A repeated removal succeeds without destroying anything twice.
    EXPECT_EQ(view->canvas.pixels, pixels);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(fakePlatform.destroyed, 1);

    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    EXPECT_EQ(fakePlatform.created, 2);
    EXPECT_EQ(view->canvas.pixels, pixels);
}

TEST_F(ViewTest, AFailedWindowLeavesTheViewUnattachedAndReadyToRetry) {
    fakePlatform.failNextCreate = true;
    EXPECT_EQ(view->attached(&parentWindow, kHostWindowType), kResultFalse);
    EXPECT_EQ(view->window, nullptr);
    EXPECT_EQ(fakePlatform.presented, 0);
    // The pixels are allocated before the window is created, so they exist even after the failure,
    // and the retry takes them over instead of allocating again.
    const uint32_t* pixels = view->canvas.pixels;
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    EXPECT_EQ(view->canvas.pixels, pixels);
}

// The timer pushes a frame only when it would differ from the one shown; a
// window that lost its surface always gets the frame again.
TEST_F(ViewTest, TimerAndEventFacesPollTheWindowAndTheTimerRepaintsWhatChanged) {
    // With no window yet, both calls must return without polling or drawing.
    view->onTimer();
    view->onFDIsSet(3);
    EXPECT_EQ(fakePlatform.polled, 0);
    EXPECT_EQ(fakePlatform.presented, 0);

    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    view->onTimer();
    EXPECT_EQ(fakePlatform.polled, 1);
    // Still 1, the frame shown by attached: nothing changed since, so the timer has polled but not
    // presented.
    EXPECT_EQ(fakePlatform.presented, 1);
    EXPECT_EQ(controller->setParamNormalized(kParamTexture, 0.9), kResultOk);
    view->onTimer();
    EXPECT_EQ(fakePlatform.presented, 2);
    view->onFDIsSet(3);
    // Two timer calls and one descriptor event. The descriptor event polls without presenting,
    // even though the timer does both.
    EXPECT_EQ(fakePlatform.polled, 3);
    EXPECT_EQ(fakePlatform.presented, 2);
    // A paint request presents the unchanged frame again, while the tick after it presents
    // nothing.
    fakePlatform.lastCallbacks->paint();
    EXPECT_EQ(fakePlatform.presented, 3);
    fakePlatform.lastCallbacks->tick();
    EXPECT_EQ(fakePlatform.presented, 3);
}

TEST_F(ViewTest, KeysAndFocus) {
    // Returning false tells the host that the key was not used, so it can handle the key itself.
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onKeyUp('a', 0, 0), kResultFalse);
    EXPECT_EQ(view->onFocus(true), kResultOk);
}

TEST_F(ViewTest, FrameIsHeldWithOneReference) {
    CountingFrame first, second;
    EXPECT_EQ(view->setFrame(&first), kResultOk);
    EXPECT_EQ(view->setFrame(&first), kResultOk);
    // One reference is the frame's own and one the view's. Setting the same frame twice must not
    // add a third, and replacing it, passing null or releasing the view gives the view's reference
    // back.
    EXPECT_EQ(first.refs.load(), 2);
    EXPECT_EQ(view->setFrame(&second), kResultOk);
    EXPECT_EQ(first.refs.load(), 1);
    EXPECT_EQ(second.refs.load(), 2);
    EXPECT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(second.refs.load(), 1);
    EXPECT_EQ(view->frame, nullptr);

    EXPECT_EQ(view->setFrame(&first), kResultOk);
    releaseView();
    EXPECT_EQ(first.refs.load(), 1);
}

TEST_F(ViewTest, RemovedEndsTheGestureInProgress) {
    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    fakePlatform.lastCallbacks->mouseDown(339, 295, false, false);
    handler.calls.clear();
    EXPECT_EQ(view->removed(), kResultOk);
    // The press opened Bend and Force. Once the window is gone no mouse release can arrive, so
    // removal has to close both edits or the host would keep them open.
    EXPECT_EQ(handler.calls, (std::vector<Call>{end(0), end(1)}));
    EXPECT_EQ(view->dragTarget, kDragNone);
}

TEST_F(ViewTest, LastReleaseWhileAttachedEndsTheGestureAndLetsEverythingGo) {
    CountingFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    fakePlatform.lastCallbacks->mouseDown(751, 199, false, false);  // a Hardness drag, never released
    handler.calls.clear();

    void* timerFace = nullptr;
    // Takes a second reference through another face, so the release on the next line must not
    // destroy anything yet. The release through the timer face is then the last one and does the
    // whole cleanup without a call to removed: it ends the edit, destroys the window, and gives
    // back the frame and the controller.
    ASSERT_EQ(view->queryInterface(iid::kITimerHandler, &timerFace), kResultOk);
    view->release();
    EXPECT_EQ(fakePlatform.destroyed, 0);
    EXPECT_EQ(static_cast<Linux::ITimerHandler*>(timerFace)->release(), 0u);
    view = nullptr;

    EXPECT_EQ(handler.calls, (std::vector<Call>{end(kParamHardness)}));
    EXPECT_EQ(fakePlatform.destroyed, 1);
    EXPECT_EQ(frame.refs.load(), 1);
    EXPECT_EQ(controller->refCount.load(), 1);
}

TEST_F(ViewTest, HostWheelActsAtTheLastMousePosition) {
    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    fakePlatform.lastCallbacks->mouseMove(400, 610, false);
    const double mix = controller->values[kParamMix];
    EXPECT_EQ(view->onWheel(1.5f), kResultOk);
    // Moving without a button pressed is enough to set the wheel's position. Fractions of a notch
    // count: 1.5 * 0.02 adds 0.03. The float 1.5 is exact in binary, so the comparison can be
    // exact too.
    EXPECT_EQ(handler.calls,
              (std::vector<Call>{begin(kParamMix), perform(kParamMix, mix + 1.5 * 0.02), end(kParamMix)}));
}

}  // namespace
}  // namespace plomir::test
