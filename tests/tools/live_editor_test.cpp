// plomir live's editor window on a virtual display of its own, with a JACK
// server of the test's own: the window titled PLOMIR at the view's size, a
// real click on it reaches the processor and the saved state, closing it
// through the window manager's protocol ends the program cleanly, and the
// next run restores what the click set.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <string>

#include "tests/tools/live_test_support.h"

namespace plomir::test {
namespace {

// The top-level window named name, None when there is none (yet).
Window findWindow(Display* display, const char* name) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return None;
    for (unsigned k = 0; k < count && found == None; ++k) {
        char* title = nullptr;
        if (XFetchName(display, children[k], &title) && title) {
            if (std::strcmp(title, name) == 0) found = children[k];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

class X11LiveEditorTest : public ::testing::Test {
protected:
    Server server;
    Display* display = nullptr;
    std::string state = testPath("editor-state.vstpreset");

    void SetUp() override {
        if (!std::getenv("PLOMIR_X11_TESTS") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs PLOMIR_X11_TESTS=1 and a virtual X display with XTest";
        if (std::system("command -v jackd > /dev/null") != 0) GTEST_SKIP() << "needs jackd (jackd2)";
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        ASSERT_TRUE(server.start("editor")) << readText(testPath("editor-jackd.log"));
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        std::remove(state.c_str());
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    std::string presetShow() {
        const std::string command = std::string(PLOMIR_TOOL) + " preset show --bundle " + PLOMIR_BUNDLE_DIR + " " +
                                    state + " > " + testPath("editor-show.log") + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return readText(testPath("editor-show.log"));
    }
};

TEST_F(X11LiveEditorTest, ClickReachesTheStateAndClosingEnds) {
    const std::string log = testPath("editor.log");
    const pid_t live = spawn({PLOMIR_TOOL, "live", "--bundle", PLOMIR_BUNDLE_DIR, "--state", state}, log);
    Window window = None;
    ASSERT_TRUE(waitUntil([&] { return (window = findWindow(display, "PLOMIR")) != None; }, 10.0)) << readText(log);
    XWindowAttributes attributes{};
    ASSERT_TRUE(waitUntil(
        [&] { return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable; }, 10.0));
    EXPECT_EQ(attributes.width, 1024);
    EXPECT_EQ(attributes.height, 680);
    ASSERT_TRUE(waitUntil([&] { return readText(log).find("the editor is open") != std::string::npos; }, 10.0))
        << readText(log);

    // The Bypass button, at the bottom right of the editor.
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 924, 632, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    usleep(200000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    usleep(100000);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    usleep(300000);

    // The window manager's close button, as a window manager sends it.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
    EXPECT_EQ(waitFor(live, 10.0), 0) << readText(log);
    EXPECT_NE(readText(log).find("saved the state to " + state), std::string::npos) << readText(log);
    EXPECT_NE(presetShow().find("Bypass             1            ON"), std::string::npos) << presetShow();

    // The next run restores it, and saves it again as it was.
    const std::string again = testPath("editor-again.log");
    const pid_t second = spawn({PLOMIR_TOOL, "live", "--no-editor", "--bundle", PLOMIR_BUNDLE_DIR, "--state", state}, again);
    ASSERT_TRUE(waitUntil([&] { return readText(again).find(" runs ") != std::string::npos; }, 10.0)) << readText(again);
    EXPECT_NE(readText(again).find("restored the state saved in " + state), std::string::npos) << readText(again);
    kill(second, SIGTERM);
    EXPECT_EQ(waitFor(second, 10.0), 0) << readText(again);
    EXPECT_NE(presetShow().find("Bypass             1            ON"), std::string::npos) << presetShow();
}

// Without a display it says so and runs on without the editor.
TEST_F(X11LiveEditorTest, NoDisplayRunsHeadless) {
    const std::string log = testPath("headless.log");
    unsetenv("DISPLAY");
    const pid_t live = spawn({PLOMIR_TOOL, "live", "--bundle", PLOMIR_BUNDLE_DIR, "--state", state}, log);
    ASSERT_TRUE(waitUntil([&] { return readText(log).find("running without it") != std::string::npos; }, 10.0))
        << readText(log);
    EXPECT_NE(readText(log).find("no display (DISPLAY is not set) for the editor"), std::string::npos) << readText(log);
    kill(live, SIGTERM);
    EXPECT_EQ(waitFor(live, 10.0), 0) << readText(log);
}

}  // namespace
}  // namespace plomir::test
