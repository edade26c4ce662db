/*
 * Implements the window layer the editor calls, with no real window behind it. Creating,
 * destroying, resizing, presenting and polling all update one global log, which a test reads
 * afterwards. The callbacks logged at creation are also the test's way to send mouse input into
 * the editor. The log has to be reset between tests, or counters and armed failures carry over.
 */
#include "tests/editor/fake_platform.h"

namespace plomir {

struct PlatformWindow {
    EditorCallbacks* callbacks;
};

namespace test {

FakePlatformLog fakePlatform{};

void resetFakePlatform() {
    // No window is deleted here: one still open would make the live count -1 once it is destroyed.
    fakePlatform = FakePlatformLog{};
}

int32_t liveFakeWindows() {
    return fakePlatform.created - fakePlatform.destroyed;
}

}  // namespace test

using test::fakePlatform;

const char* platformWindowType() {
#ifdef _WIN32
    return "HWND";
#else
    return "X11EmbedWindowID";
#endif
}

PlatformWindow* createPlatformWindow(void* parent, EditorCallbacks* callbacks, int32_t width, int32_t height) {
    fakePlatform.lastParent = parent;
    fakePlatform.lastCallbacks = callbacks;
    fakePlatform.lastWidth = width;
    fakePlatform.lastHeight = height;
    // A failed request is still logged above, but created and windowWidth stay untouched. The flag
    // clears itself, so a retry succeeds.
    if (fakePlatform.failNextCreate) {
        fakePlatform.failNextCreate = false;
        return nullptr;
    }
    ++fakePlatform.created;
    fakePlatform.windowWidth = width;
    fakePlatform.windowHeight = height;
    fakePlatform.lastWindow = new PlatformWindow{callbacks};
    return fakePlatform.lastWindow;
}

void destroyPlatformWindow(PlatformWindow* window) {
    if (window == nullptr) return;
    ++fakePlatform.destroyed;
    delete window;
}

bool resizePlatformWindow(PlatformWindow*, int32_t width, int32_t height) {
    if (fakePlatform.failNextResize) {
        fakePlatform.failNextResize = false;
        return false;
    }
    ++fakePlatform.resized;
    fakePlatform.windowWidth = width;
    fakePlatform.windowHeight = height;
    return true;
}

void presentCanvas(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height) {
    ++fakePlatform.presented;
    fakePlatform.lastPresentWidth = width;
    fakePlatform.lastPresentHeight = height;
    if (pixels != nullptr && width > 0 && height > 0) {
        // Index of the last pixel, 696319 for 1024 by 680; the cast keeps the product in 64 bits.
        fakePlatform.lastPresentCorner = pixels[static_cast<int64_t>(width) * height - 1];
    }
    fakePlatform.lastPixels = pixels;
    fakePlatform.lastPresentWindow = window;
}

void platformPoll(PlatformWindow*) {
    ++fakePlatform.polled;
}

int platformEventDescriptor(PlatformWindow*) {
    return -1;
}

uintptr_t platformNativeWindow(PlatformWindow* window) {
    return reinterpret_cast<uintptr_t>(window);
}

}  // namespace plomir
