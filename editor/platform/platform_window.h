#pragma once

#include <cstdint>

namespace plomir {

// The six operations through which a window reaches its view, in slot order.
// The view carries this as its fourth, internal table; no identifier yields it.
class EditorCallbacks {
public:
    // The window's surface was lost (exposed, WM_PAINT): the frame is shown again.
    virtual void paint() = 0;
    // Positions are the window's own pixels; the view maps them to its layout.
    virtual void mouseDown(int32_t x, int32_t y, bool shift, bool doubleClick) = 0;
    virtual void mouseMove(int32_t x, int32_t y, bool shift) = 0;
    virtual void mouseUp(int32_t x, int32_t y) = 0;
    // Steps are wheel notches, positive away from the user, fractional for fine wheels.
    virtual void mouseWheel(int32_t x, int32_t y, double steps) = 0;
    // The window's own repaint timer, where it has one (Windows): a frame is
    // pushed only when it would differ from the one shown.
    virtual void tick() = 0;
};

// How often the editor is ticked: by the window's own timer where it has one
// (Windows), else by the host's timer that the format registers.
inline constexpr uint32_t kEditorTickIntervalMs = 33;

// One child window of the host's parent window, per attached view. Each window
// system has its own unit behind these operations; nothing else includes a
// platform header.
struct PlatformWindow;

// The parent type the view accepts on this build: "HWND" on Windows,
// "X11EmbedWindowID" on Linux.
const char* platformWindowType();

PlatformWindow* createPlatformWindow(void* parent, EditorCallbacks* callbacks, int32_t width, int32_t height);
void destroyPlatformWindow(PlatformWindow* window);
// Gives the window and its back buffer a new size, on the thread that made
// it. False when the back buffer cannot be had; the window then keeps its
// size and its buffer.
bool resizePlatformWindow(PlatformWindow* window, int32_t width, int32_t height);
// Copies a top-down block of 0x00RRGGBB pixels one to one into the window.
void presentCanvas(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height);
// Drains window-system events that arrive through a descriptor; nothing on
// Windows, where the window procedure receives them.
void platformPoll(PlatformWindow* window);
// The descriptor a host run loop should watch for this window, or -1.
int platformEventDescriptor(PlatformWindow* window);
// The window system's own handle of the window (the X11 window id, the HWND),
// for hosts that ask for the editor's widget; 0 for none.
uintptr_t platformNativeWindow(PlatformWindow* window);

}  // namespace plomir
