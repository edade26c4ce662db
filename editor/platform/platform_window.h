#pragma once

#include <cstdint>

namespace plomir {

// The five operations through which a window reaches its view, in slot order.
// The view carries this as its fourth, internal table; no identifier yields it.
class EditorCallbacks {
public:
    virtual void paint() = 0;
    virtual void mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) = 0;
    virtual void mouseMove(int32_t x, int32_t y, bool shift) = 0;
    virtual void mouseUp(int32_t x, int32_t y) = 0;
    // Steps are wheel notches, positive away from the user, fractional for fine wheels.
    virtual void mouseWheel(int32_t x, int32_t y, double steps) = 0;
};

// One child window of the host's parent window, per attached view. Each window
// system has its own unit behind these operations; nothing else includes a
// platform header.
struct PlatformWindow;

// The parent type the view accepts on this build: "HWND" on Windows,
// "X11EmbedWindowID" on Linux.
const char* platformWindowType();

PlatformWindow* createPlatformWindow(void* parent, EditorCallbacks* callbacks, int32_t width, int32_t height);
void destroyPlatformWindow(PlatformWindow* window);
// Copies a top-down block of 0x00RRGGBB pixels one to one into the window.
void presentCanvas(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height);
// Drains window-system events that arrive through a descriptor; nothing on
// Windows, where the window procedure receives them.
void platformPoll(PlatformWindow* window);
// The descriptor a host run loop should watch for this window, or -1.
int platformEventDescriptor(PlatformWindow* window);

}  // namespace plomir
