#pragma once

#include <cstdint>

#include "editor/platform/platform_window.h"

namespace plomir::test {

// What the view asked of the window layer. The fake layer stands in for a real
// window so the view and its callbacks run headless.
struct FakePlatformLog {
    int32_t created;
    int32_t destroyed;
    int32_t presented;
    int32_t polled;
    int32_t resized;
    bool failNextCreate;
    bool failNextResize;
    void* lastParent;
    EditorCallbacks* lastCallbacks;
    int32_t lastWidth;
    int32_t lastHeight;
    PlatformWindow* lastWindow;
    const uint32_t* lastPixels;
    PlatformWindow* lastPresentWindow;
    int32_t lastPresentWidth;
    int32_t lastPresentHeight;
    uint32_t lastPresentCorner;  // read, so a stale block shows under the sanitizers
    // The window's size: from its creation, then from every resize it took.
    int32_t windowWidth;
    int32_t windowHeight;
};

extern FakePlatformLog fakePlatform;
void resetFakePlatform();
// Windows the fake made and has not destroyed yet.
int32_t liveFakeWindows();

}  // namespace plomir::test
