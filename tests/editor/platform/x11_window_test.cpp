/*
 * Tests the X11 window layer from outside, through a second connection that plays both host and
 * user. The fixture maps a parent, has the layer create its child there and waits for the first
 * paint; tests then inject real pointer and key input, pump the layer's queue and compare the
 * recorded callbacks with an expected list. Geometry, pixels and pointer grabs are read back from
 * the X server, so a request still waiting in the layer's output buffer counts as not done.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "editor/platform/platform_window.h"
#include "tests/editor/platform/x11_test_display.h"

namespace plomir {
namespace {

// One recorded callback. Fields that a kind does not carry stay false or 0.0, so whole calls can
// be compared at once.
struct Call {
    char kind;  // 'd' down, 'm' move, 'u' up, 'w' wheel
    int32_t x;
    int32_t y;
    bool shift;
    bool doubleClick;
    double steps;

    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << c.kind << "(" << c.x << "," << c.y << " shift=" << c.shift << " dbl=" << c.doubleClick
               << " steps=" << c.steps << ")";
}

Call down(int32_t x, int32_t y, bool shift = false, bool dbl = false) { return {'d', x, y, shift, dbl, 0.0}; }
Call move(int32_t x, int32_t y, bool shift = false) { return {'m', x, y, shift, false, 0.0}; }
Call up(int32_t x, int32_t y) { return {'u', x, y, false, false, 0.0}; }
Call wheel(int32_t x, int32_t y, double steps) { return {'w', x, y, false, false, steps}; }

// Keeps all input callbacks in one list, which preserves the order between kinds. Paints are
// counted apart and ticks ignored, so neither can disturb an exact comparison of that list.
class RecordingCallbacks : public EditorCallbacks {
public:
    std::vector<Call> calls;
    int paints = 0;

    void paint() override { ++paints; }
    void mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) override {
        calls.push_back({'d', x, y, shift, doubleClick, 0.0});
    }
    void mouseMove(int32_t x, int32_t y, bool shift) override { calls.push_back({'m', x, y, shift, false, 0.0}); }
    void mouseUp(int32_t x, int32_t y) override { calls.push_back({'u', x, y, false, false, 0.0}); }
    void mouseWheel(int32_t x, int32_t y, double steps) override { calls.push_back({'w', x, y, false, false, steps}); }
    void tick() override {}
};

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 680;

// Drives the window's event queue the way a host run loop would, waiting on
// its descriptor between drains, until done() or about three seconds.
bool pumpWindowUntil(PlatformWindow* window, const std::function<bool()>& done, int limitMs = 3000) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Drains before asking done(), so events already waiting count; after the last wait both
        // happen once more before the function gives up.
        platformPoll(window);
        if (done()) return true;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (elapsed.count() >= limitMs) return false;
        pollfd descriptor{platformEventDescriptor(window), POLLIN, 0};
        // Waits at most 20 ms a round, because done() may depend on something this descriptor
        // never signals, such as whether the pointer is free. A timeout or interrupted wait just
        // starts another round.
        poll(&descriptor, 1, 20);
    }
}

class X11WindowTest : public ::testing::Test {
protected:
    TestDisplay test;
    Window parent = None;
    RecordingCallbacks callbacks;
    PlatformWindow* window = nullptr;

    // The parent is mapped, and so known to the server, before the layer looks it up over its own
    // connection. A skip or fatal failure here leaves out the test body, but TearDown still runs.
    void SetUp() override {
        if (!test.open()) GTEST_SKIP() << "needs PLOMIR_X11_TESTS=1 and a virtual X display with XTest";
        parent = test.createParent(40, 40, 1100, 760);
        window = createPlatformWindow(reinterpret_cast<void*>(parent), &callbacks, kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return callbacks.paints > 0; })) << "no expose reached the window";
    }

    void TearDown() override {
        if (!test.display) return;
        // Tests that destroy the window themselves set the member to null, so that it is not
        // destroyed twice.
        destroyPlatformWindow(window);
        XSync(test.display, False);
        EXPECT_EQ(test.errors(), 0);
        test.close();
    }

    bool pumpUntil(const std::function<bool()>& done) {
        return pumpWindowUntil(window, done);
    }

    // Asks the server each time, so it follows windows that tests destroy and recreate. None means
    // no child or more than one.
    Window child() const { return test.onlyChild(parent); }

    void moveTo(int32_t x, int32_t y) { test.movePointer(child(), x, y); }
    void button(unsigned number, bool press, unsigned long delayMs = CurrentTime) {
        test.button(number, press, delayMs);
    }
    void shiftKey(bool press) { test.shiftKey(press); }
    // Waits for exactly the expected calls, then starts the next step afresh.
    void expectCalls(const std::vector<Call>& expected) {
        // Waits for at least the expected number; surplus calls from the same drain then fail the
        // comparison. The result is dropped, since after a timeout the printed lists tell more.
        pumpUntil([&] { return callbacks.calls.size() >= expected.size(); });
        EXPECT_EQ(callbacks.calls, expected);
        callbacks.calls.clear();
    }
};

TEST_F(X11WindowTest, IsAChildOfTheHostWindowWithItsSizeAndXEmbedInfo) {
    EXPECT_STREQ(platformWindowType(), "X11EmbedWindowID");
    const Window w = child();
    ASSERT_NE(w, None);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(test.display, w, &attributes));
    EXPECT_EQ(attributes.x, 0);
    EXPECT_EQ(attributes.y, 0);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    EXPECT_EQ(attributes.map_state, IsViewable);

    const Atom xembedInfo = XInternAtom(test.display, "_XEMBED_INFO", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(test.display, w, xembedInfo, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                 &remaining, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(type, xembedInfo);
    EXPECT_EQ(format, 32);
    ASSERT_EQ(count, 2u);
    // Xlib hands out format 32 items as an array of long, which is 64 bits wide on 64-bit Linux,
    // so reading them through a 32-bit type would give a wrong second item.
    const long* info = reinterpret_cast<const long*>(data);
    EXPECT_EQ(info[0], 0);  // protocol version
    EXPECT_EQ(info[1], 1);  // XEMBED_MAPPED
    XFree(data);

    const int fd = platformEventDescriptor(window);
    EXPECT_GE(fd, 0);
    // The layer needs a connection of its own; on a shared one, host and layer would take events
    // from the same queue.
    EXPECT_NE(fd, ConnectionNumber(test.display));
    EXPECT_EQ(platformEventDescriptor(nullptr), -1);
}

TEST_F(X11WindowTest, PressDragAndReleaseKeepThePointerOutsideTheWindow) {
    moveTo(100, 200);
    expectCalls({move(100, 200)});
    button(1, true);
    expectCalls({down(100, 200)});
    // Still ours while held, even left of and below the window.
    moveTo(-10, 700);
    expectCalls({move(-10, 700)});
    // A grab attempt by another client shows from outside that the pointer is held during the
    // press.
    EXPECT_EQ(XGrabPointer(test.display, test.root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              AlreadyGrabbed);
    button(1, false);
    expectCalls({up(-10, 700)});
    // Released: the pointer is free again once the layer's ungrab has reached
    // the server, and events outside are not ours.
    EXPECT_TRUE(pumpUntil([&] {
        const bool free = XGrabPointer(test.display, test.root(), False, ButtonPressMask, GrabModeAsync,
                                       GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        // A successful probe holds the pointer itself and must give it back, or the next motion
        // would go to the test's grab instead of the window.
        if (free) XUngrabPointer(test.display, CurrentTime);
        return free;
    }));
    moveTo(500, 300);
    expectCalls({move(500, 300)});
}

TEST_F(X11WindowTest, ShiftComesFromTheEventState) {
    moveTo(300, 300);
    expectCalls({move(300, 300)});
    // The key press yields no callback; it shows only in the shift flag of the pointer events that
    // follow.
    shiftKey(true);
    button(1, true);
    expectCalls({down(300, 300, true)});
    moveTo(300, 250);
    expectCalls({move(300, 250, true)});
    shiftKey(false);
    moveTo(300, 240);
    expectCalls({move(300, 240, false)});
    button(1, false);
    expectCalls({up(300, 240)});
}

TEST_F(X11WindowTest, DoubleClickNeedsTimeAndDistance) {
    struct Case {
        const char* name;
        int32_t secondX;
        unsigned long secondDelayMs;
        bool expectDouble;
    };
    // The cases bracket the limits without fixing them: 2 pixels without delay must pair, while 20
    // pixels, or 700 ms at the same spot, must not.
    const Case cases[] = {
        {"quick and close", 402, CurrentTime, true},
        {"too far", 420, CurrentTime, false},
        {"too late", 400, 700, false},
    };
    int32_t y = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        y += 40;  // a fresh spot, so the previous case's press cannot pair with this one
        moveTo(400, y);
        expectCalls({move(400, y)});
        button(1, true);
        button(1, false);
        expectCalls({down(400, y), up(400, y)});
        if (c.secondX != 400) {
            moveTo(c.secondX, y);
            expectCalls({move(c.secondX, y)});
        }
        button(1, true, c.secondDelayMs);
        button(1, false);
        expectCalls({down(c.secondX, y, false, c.expectDouble), up(c.secondX, y)});
    }
    // A third quick click after a double click starts a new pair.
    moveTo(700, 500);
    expectCalls({move(700, 500)});
    for (int i = 0; i < 3; ++i) {
        button(1, true);
        button(1, false);
    }
    expectCalls({down(700, 500), up(700, 500), down(700, 500, false, true), up(700, 500), down(700, 500),
                 up(700, 500)});
}

TEST_F(X11WindowTest, WheelButtonsAreOneNotchEachAndOtherButtonsAreIgnored) {
    moveTo(600, 620);
    expectCalls({move(600, 620)});
    button(4, true);
    button(4, false);
    button(3, true);
    button(3, false);
    button(5, true);
    button(5, false);
    // Six events leave two calls: the presses of 4 and 5 give one step each, while their releases
    // and button 3 leave no trace.
    expectCalls({wheel(600, 620, 1.0), wheel(600, 620, -1.0)});
}

TEST_F(X11WindowTest, PresentedPixelsReadBackUnchanged) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t r = static_cast<uint32_t>(x * 7 + y) & 0xFF;
            const uint32_t g = static_cast<uint32_t>(y * 3 + (x >> 2)) & 0xFF;
            const uint32_t b = static_cast<uint32_t>(x ^ y) & 0xFF;
            // All three channels vary with position, so shifted rows or swapped channels show up.
            // Pixel (10, 20) gives r 70 + 20 = 90, g 60 + 2 = 62 and b 10 ^ 20 = 30, hence
            // 0x5A3E1E.
            pixels[static_cast<size_t>(y) * kWidth + x] = (r << 16) | (g << 8) | b;
        }
    }
    // Nothing is pumped between presenting and reading back, so the pixels must have reached the
    // server when this returns.
    presentCanvas(window, pixels.data(), kWidth, kHeight);
    EXPECT_EQ(test.countMismatches(child(), pixels.data(), kWidth, kHeight), 0);
}

// A pattern no scaling of another size reproduces, so a buffer left at the
// old size or pixels of an earlier frame show as mismatches.
std::vector<uint32_t> patternOfSize(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Adding the width makes equal positions differ between sizes: pixel (1, 0) is 131 +
            // 1536 = 1667 in one and 131 + 2048 = 2179 in another.
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(x * 131 + y * 71 + width) & 0xFFFFFFu;
        }
    }
    return pixels;
}

TEST_F(X11WindowTest, ResizeGivesTheWindowAndItsBufferTheNewSize) {
    // The host grows its window first, as it does before it calls onSize.
    XResizeWindow(test.display, parent, 2100, 1400);
    XSync(test.display, False);
    struct Case {
        int32_t width, height;
    };
    // Grows, shrinks, returns to an earlier size and ends at the first one. XGetImage needs the
    // area fully on screen, so with the parent at (40, 40) the virtual display must hold at least
    // 2088 by 1400 pixels.
    for (const Case c : {Case{2048, 1360}, Case{1536, 1020}, Case{2048, 1360}, Case{kWidth, kHeight}}) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(resizePlatformWindow(window, c.width, c.height));
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(test.display, child(), &attributes));
        EXPECT_EQ(attributes.width, c.width);
        EXPECT_EQ(attributes.height, c.height);
        const std::vector<uint32_t> pixels = patternOfSize(c.width, c.height);
        presentCanvas(window, pixels.data(), c.width, c.height);
        EXPECT_EQ(test.countMismatches(child(), pixels.data(), c.width, c.height), 0);
    }
    // Sizes no window can have change nothing.
    EXPECT_FALSE(resizePlatformWindow(window, 0, 680));
    EXPECT_FALSE(resizePlatformWindow(window, 1024, -1));
    EXPECT_FALSE(resizePlatformWindow(nullptr, 1024, 680));
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(test.display, child(), &attributes));
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // Input arrives in the window's own pixels, beyond its first size too.
    ASSERT_TRUE(resizePlatformWindow(window, 2048, 1360));
    moveTo(1400, 900);
    moveTo(1500, 1000);
    // Only the last move is checked; how many calls two quick motions produce is left open.
    EXPECT_TRUE(pumpUntil([&] { return !callbacks.calls.empty() && callbacks.calls.back() == move(1500, 1000); }));
    callbacks.calls.clear();
    button(1, true);
    button(1, false);
    expectCalls({down(1500, 1000), up(1500, 1000)});
}

TEST_F(X11WindowTest, DestroyDuringAPressFreesThePointerAndCallsNothing) {
    moveTo(200, 200);
    button(1, true);
    expectCalls({move(200, 200), down(200, 200)});
    destroyPlatformWindow(window);
    window = nullptr;
    EXPECT_EQ(child(), None);
    // With the window gone nothing can be pumped, so the pointer has to be free by the time
    // destroyPlatformWindow returns.
    EXPECT_EQ(XGrabPointer(test.display, test.root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(test.display, CurrentTime);
    // Lets the injected button go, since the server would otherwise keep it held into later tests.
    button(1, false);
    EXPECT_TRUE(callbacks.calls.empty());
}

// Hosts close in either order; the host's window may already be gone, taking
// the child with it, whether or not the layer has seen that yet.
TEST_F(X11WindowTest, HostWindowDestroyedFirstCausesNoError) {
    for (bool seenByLayer : {false, true}) {
        SCOPED_TRACE(seenByLayer ? "destroy seen" : "destroy not yet seen");
        if (!window) {
            parent = test.createParent(40, 40, 1100, 760);
            window = createPlatformWindow(reinterpret_cast<void*>(parent), &callbacks, kWidth, kHeight);
            ASSERT_NE(window, nullptr);
        }
        XDestroyWindow(test.display, parent);
        XSync(test.display, False);
        if (seenByLayer) {
            // A condition that never holds turns this into a plain 200 ms of event handling, time
            // for the layer to learn that its window is gone.
            pumpWindowUntil(window, [] { return false; }, 200);
        }
        destroyPlatformWindow(window);
        window = nullptr;
        XSync(test.display, False);
        EXPECT_EQ(test.errors(), 0);
    }
}

TEST_F(X11WindowTest, RefusesAParentThatIsNoWindow) {
    const Window gone = test.createParent(0, 0, 10, 10);
    XDestroyWindow(test.display, gone);
    // The destruction must reach the server first, or the layer, asking over another connection,
    // could still find the window.
    XSync(test.display, False);
    RecordingCallbacks other;
    EXPECT_EQ(createPlatformWindow(reinterpret_cast<void*>(gone), &other, kWidth, kHeight), nullptr);
    EXPECT_EQ(createPlatformWindow(nullptr, &other, kWidth, kHeight), nullptr);
    XSync(test.display, False);
    EXPECT_EQ(test.errors(), 0);
}

TEST_F(X11WindowTest, SecondWindowAfterTheFirstIsDestroyed) {
    destroyPlatformWindow(window);
    window = nullptr;
    EXPECT_EQ(child(), None);
    // Reset so that the wait below sees a paint of the new window and not the count left from
    // SetUp.
    callbacks.paints = 0;
    window = createPlatformWindow(reinterpret_cast<void*>(parent), &callbacks, kWidth, kHeight);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return callbacks.paints > 0; }));
    EXPECT_NE(child(), None);
}

}  // namespace
}  // namespace plomir
