#include "editor/platform/platform_window.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstring>

#include "module/memory.h"

namespace plomir {

// Each window talks to the server over its own connection, so the host's
// connection, error handling and event queue never see our traffic, and the
// host's run loop can watch our descriptor on its own.
// The image frames are copied through, in a shared segment where the server
// can reach our memory. The image keeps a pointer to its segment record, so a
// buffer never moves once made.
struct BackBuffer {
    XImage* image;
    XShmSegmentInfo shm;
    bool shmAttached;
};

struct PlatformWindow {
    Display* display;
    Window window;
    EditorCallbacks* callbacks;
    GC gc;
    Colormap colormap;
    Visual* visual;
    int depth;
    // A resize makes the new buffer in the other slot before the old one goes.
    BackBuffer buffers[2];
    int32_t current;
    bool alphaOpaque;
    bool buttonHeld;
    bool havePress;
    Time lastPressTime;
    int32_t lastPressX;
    int32_t lastPressY;
    int32_t width;
    int32_t height;
};

namespace {

constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1 << 0;

// A second press counts as a double click when it comes this soon and this
// close to the first, the usual desktop defaults.
constexpr Time kDoubleClickMs = 500;
constexpr int32_t kDoubleClickSlop = 4;

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | StructureNotifyMask;
constexpr unsigned kGrabMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Xlib reports protocol errors through one process-wide handler, often the
// default one that ends the process. Our requests can fail for reasons outside
// our control: the host may destroy its window (and ours with it) at any time,
// and a server on another machine refuses shared memory. So every entry point
// of this layer swaps in a handler that absorbs the errors on our own
// connection that concern our window (or, while the window is being made, any
// error on it), passes every other error on unchanged, and syncs before
// leaving, so that no error of ours can reach the host's handler later.
struct ErrorTrap {
    Display* display;
    // None, while the window is being made or once it is gone: every error
    // on the connection, which carries nothing but this window's traffic.
    Window onlyWindow;
    int caught;
    XErrorHandler previous;
    bool installed;
};

ErrorTrap* activeTrap = nullptr;

int trapHandler(Display* display, XErrorEvent* error) {
    ErrorTrap* trap = activeTrap;
    if (trap && display == trap->display &&
        (trap->onlyWindow == None || error->resourceid == trap->onlyWindow)) {
        ++trap->caught;
        return 0;
    }
    if (trap && trap->previous) return trap->previous(display, error);
    return 0;
}

// Nested calls (a paint made while events are drained) stay under the outer
// trap, which covers the same window.
void beginTrap(ErrorTrap& trap, Display* display, Window onlyWindow) {
    trap = ErrorTrap{display, onlyWindow, 0, nullptr, false};
    if (activeTrap) return;
    trap.previous = XSetErrorHandler(trapHandler);
    trap.installed = true;
    activeTrap = &trap;
}

int endTrap(ErrorTrap& trap) {
    XSync(trap.display, False);
    if (trap.installed) {
        XSetErrorHandler(trap.previous);
        activeTrap = nullptr;
    }
    return trap.caught;
}

bool hasRgbMasks(const XVisualInfo& info) {
    return info.red_mask == 0xFF0000ul && info.green_mask == 0x00FF00ul && info.blue_mask == 0x0000FFul;
}

// The canvas is 0x00RRGGBB in 32-bit words; a TrueColor visual with exactly
// those masks takes it without conversion. Depth 24 is preferred; a depth-32
// visual is used only where nothing else exists, with the alpha byte set.
bool pickVisual(Display* display, int screen, XVisualInfo& out) {
    constexpr int kDepths[2] = {24, 32};
    for (int depth : kDepths) {
        XVisualInfo templ{};
        templ.screen = screen;
        templ.depth = depth;
        templ.c_class = TrueColor;
        int count = 0;
        XVisualInfo* list =
            XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &templ, &count);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            if (hasRgbMasks(list[i])) {
                out = list[i];
                found = true;
            }
        }
        if (list) XFree(list);
        if (found) return true;
    }
    return false;
}

void releaseImage(Display* display, BackBuffer& b) {
    if (!b.image) return;
    if (b.shmAttached) {
        XShmDetach(display, &b.shm);
        XSync(display, False);
    }
    if (b.shm.shmaddr && b.shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(b.shm.shmaddr);
    if (!b.shm.shmaddr && b.image->data) freeBlock(b.image->data);
    b.image->data = nullptr;
    XDestroyImage(b.image);
    b = BackBuffer{};
}

// A server on another machine cannot reach our memory and refuses the attach;
// the caller then falls back to a plain image.
bool createShmImage(PlatformWindow* w, BackBuffer& b, int32_t width, int32_t height) {
    if (!XShmQueryExtension(w->display)) return false;
    XImage* image = XShmCreateImage(w->display, w->visual, static_cast<unsigned>(w->depth), ZPixmap, nullptr, &b.shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != width * 4) {
        XDestroyImage(image);
        return false;
    }
    b.shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height),
                         IPC_CREAT | 0600);
    if (b.shm.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    b.shm.shmaddr = static_cast<char*>(shmat(b.shm.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes away with its last
    // attachment even if the process dies.
    shmctl(b.shm.shmid, IPC_RMID, nullptr);
    if (b.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        b.shm.shmaddr = nullptr;
        XDestroyImage(image);
        return false;
    }
    image->data = b.shm.shmaddr;
    b.shm.readOnly = False;
    b.image = image;
    ErrorTrap trap{};
    beginTrap(trap, w->display, None);
    XShmAttach(w->display, &b.shm);
    const bool refused = endTrap(trap) != 0;
    if (refused) {
        releaseImage(w->display, b);
        return false;
    }
    b.shmAttached = true;
    return true;
}

bool createPlainImage(PlatformWindow* w, BackBuffer& b, int32_t width, int32_t height) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    char* data = static_cast<char*>(allocZeroed(bytes));
    if (!data) return false;
    XImage* image = XCreateImage(w->display, w->visual, static_cast<unsigned>(w->depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) {
        freeBlock(data);
        return false;
    }
    // The words are written in this machine's byte order; Xlib swaps them for
    // a server of the other order.
    const uint32_t probe = 1;
    unsigned char firstByte = 0;
    std::memcpy(&firstByte, &probe, 1);
    image->byte_order = firstByte ? LSBFirst : MSBFirst;
    b.image = image;
    return true;
}

bool createBackBuffer(PlatformWindow* w, BackBuffer& b, int32_t width, int32_t height) {
    b = BackBuffer{};
    return createShmImage(w, b, width, height) || createPlainImage(w, b, width, height);
}

void freeWindowRecord(PlatformWindow* w) {
    releaseImage(w->display, w->buffers[0]);
    releaseImage(w->display, w->buffers[1]);
    if (w->gc) XFreeGC(w->display, w->gc);
    if (w->colormap) XFreeColormap(w->display, w->colormap);
    if (w->display) XCloseDisplay(w->display);
    freeBlock(w);
}

void handleButtonPress(PlatformWindow* w, const XButtonEvent& e) {
    EditorCallbacks* cb = w->callbacks;
    if (!cb) return;
    const bool shift = (e.state & ShiftMask) != 0;
    if (e.button == Button4 || e.button == Button5) {
        cb->mouseWheel(e.x, e.y, e.button == Button4 ? 1.0 : -1.0);
        return;
    }
    if (e.button != Button1) return;
    int32_t dx = e.x - w->lastPressX;
    int32_t dy = e.y - w->lastPressY;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    const bool doubleClick = w->havePress && e.time - w->lastPressTime <= kDoubleClickMs &&
                             dx <= kDoubleClickSlop && dy <= kDoubleClickSlop;
    // A double click consumes its first press, so a third click starts afresh.
    w->havePress = !doubleClick;
    w->lastPressTime = e.time;
    w->lastPressX = e.x;
    w->lastPressY = e.y;
    XGrabPointer(w->display, w->window, False, kGrabMask, GrabModeAsync, GrabModeAsync, None, None, e.time);
    w->buttonHeld = true;
    cb->mouseDown(e.x, e.y, shift, doubleClick);
}

void handleButtonRelease(PlatformWindow* w, const XButtonEvent& e) {
    if (e.button != Button1 || !w->buttonHeld) return;
    w->buttonHeld = false;
    XUngrabPointer(w->display, e.time);
    if (w->callbacks) w->callbacks->mouseUp(e.x, e.y);
}

// Losing the pointer in the middle of a press (the window unmapped, the grab
// broken) ends the gesture as a release would.
void loseButton(PlatformWindow* w) {
    if (!w->buttonHeld) return;
    w->buttonHeld = false;
    if (w->callbacks) w->callbacks->mouseUp(0, 0);
}

void dispatch(PlatformWindow* w, XEvent& e) {
    if (e.xany.window != w->window) return;
    switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0 && w->callbacks) w->callbacks->paint();
            break;
        case ButtonPress:
            handleButtonPress(w, e.xbutton);
            break;
        case ButtonRelease:
            handleButtonRelease(w, e.xbutton);
            break;
        case MotionNotify: {
            // Only the newest of a run of motion events matters; skipping the
            // older ones keeps a drag from redrawing once per queued event.
            if (XPending(w->display)) {
                XEvent next;
                XPeekEvent(w->display, &next);
                if (next.type == MotionNotify && next.xany.window == w->window) break;
            }
            if (w->callbacks) w->callbacks->mouseMove(e.xmotion.x, e.xmotion.y, (e.xmotion.state & ShiftMask) != 0);
            break;
        }
        case LeaveNotify:
            if (e.xcrossing.mode == NotifyGrab || e.xcrossing.mode == NotifyUngrab) loseButton(w);
            break;
        case UnmapNotify:
            loseButton(w);
            break;
        case DestroyNotify:
            // The host destroyed its parent window first; ours went with it.
            if (e.xdestroywindow.window == w->window) {
                loseButton(w);
                w->window = None;
            }
            break;
        default:
            break;
    }
}

}  // namespace

const char* platformWindowType() {
    return "X11EmbedWindowID";
}

PlatformWindow* createPlatformWindow(void* parent, EditorCallbacks* callbacks, int32_t width, int32_t height) {
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    if (parentWindow == None || width <= 0 || height <= 0) return nullptr;
    PlatformWindow* w = static_cast<PlatformWindow*>(allocZeroed(sizeof(PlatformWindow)));
    if (!w) return nullptr;
    w->callbacks = callbacks;
    w->width = width;
    w->height = height;
    w->display = XOpenDisplay(nullptr);
    if (!w->display) {
        freeBlock(w);
        return nullptr;
    }
    const int screen = DefaultScreen(w->display);
    XVisualInfo visual{};
    if (!pickVisual(w->display, screen, visual)) {
        freeWindowRecord(w);
        return nullptr;
    }
    w->alphaOpaque = visual.depth == 32;
    w->visual = visual.visual;
    w->depth = visual.depth;

    ErrorTrap trap{};
    beginTrap(trap, w->display, None);
    XSetWindowAttributes attributes{};
    unsigned long valueMask = CWBackPixmap | CWBorderPixel | CWEventMask | CWBitGravity | CWBackingStore;
    // No background: every expose repaints the whole surface, so the server
    // never clears it first and nothing flickers.
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = kEventMask;
    attributes.bit_gravity = NorthWestGravity;
    // Without a host run loop nobody reads our connection, so exposures go
    // unanswered; a server that keeps backing store restores the last frame.
    attributes.backing_store = WhenMapped;
    // A colormap of our own even for the default visual: the parent's may
    // belong to another visual of the same depth (GTK's plugs use one), and a
    // colormap copied from such a parent makes the server refuse the window.
    w->colormap = XCreateColormap(w->display, RootWindow(w->display, screen), visual.visual, AllocNone);
    attributes.colormap = w->colormap;
    valueMask |= CWColormap;
    w->window = XCreateWindow(w->display, parentWindow, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, visual.depth, InputOutput, visual.visual, valueMask,
                              &attributes);
    XStoreName(w->display, w->window, "PLOMIR");
    const Atom xembedInfo = XInternAtom(w->display, "_XEMBED_INFO", False);
    const long info[2] = {kXEmbedVersion, kXEmbedMapped};
    XChangeProperty(w->display, w->window, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    w->gc = XCreateGC(w->display, w->window, 0, nullptr);
    if (endTrap(trap) != 0) {
        // Most likely the parent is not a window (any more), so the window and
        // its GC may not exist on the server; freeing them may fail as well.
        beginTrap(trap, w->display, None);
        XFreeGC(w->display, w->gc);
        XDestroyWindow(w->display, w->window);
        endTrap(trap);
        w->gc = nullptr;
        w->window = None;
        freeWindowRecord(w);
        return nullptr;
    }
    const bool haveImage = createBackBuffer(w, w->buffers[0], width, height);
    beginTrap(trap, w->display, w->window);
    if (!haveImage) {
        XDestroyWindow(w->display, w->window);
        endTrap(trap);
        w->window = None;
        freeWindowRecord(w);
        return nullptr;
    }
    // The window is born inside the host's window, so it is embedded from the
    // start; as its _XEMBED_INFO says it wants to be mapped, it maps itself
    // (an embedder that maps it too does no harm).
    XMapWindow(w->display, w->window);
    endTrap(trap);
    return w;
}

void destroyPlatformWindow(PlatformWindow* window) {
    if (!window) return;
    window->callbacks = nullptr;
    ErrorTrap trap{};
    beginTrap(trap, window->display, window->window);
    if (window->buttonHeld) {
        XUngrabPointer(window->display, CurrentTime);
        window->buttonHeld = false;
    }
    if (window->window != None) XDestroyWindow(window->display, window->window);
    endTrap(trap);
    window->window = None;
    freeWindowRecord(window);
}

bool resizePlatformWindow(PlatformWindow* window, int32_t width, int32_t height) {
    if (!window || width <= 0 || height <= 0) return false;
    if (width == window->width && height == window->height) return true;
    // The new buffer first, so a failure leaves the window as it was.
    const int32_t next = 1 - window->current;
    if (!createBackBuffer(window, window->buffers[next], width, height)) return false;
    releaseImage(window->display, window->buffers[window->current]);
    window->current = next;
    window->width = width;
    window->height = height;
    if (window->window == None) return true;
    ErrorTrap trap{};
    beginTrap(trap, window->display, window->window);
    XResizeWindow(window->display, window->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    endTrap(trap);
    return true;
}

void presentCanvas(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height) {
    if (!window || window->window == None || !pixels || width <= 0 || height <= 0) return;
    const BackBuffer& buffer = window->buffers[window->current];
    if (!buffer.image) return;
    const int32_t w = width < window->width ? width : window->width;
    const int32_t h = height < window->height ? height : window->height;
    XImage* image = buffer.image;
    char* base = image->data;
    const size_t stride = static_cast<size_t>(image->bytes_per_line);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(base + stride * static_cast<size_t>(y));
        const uint32_t* source = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (window->alphaOpaque) {
            for (int32_t x = 0; x < w; ++x) row[x] = source[x] | 0xFF000000u;
        } else {
            std::memcpy(row, source, static_cast<size_t>(w) * 4);
        }
    }
    ErrorTrap trap{};
    beginTrap(trap, window->display, window->window);
    if (buffer.shmAttached) {
        XShmPutImage(window->display, window->window, window->gc, image, 0, 0, 0, 0,
                     static_cast<unsigned>(w), static_cast<unsigned>(h), False);
    } else {
        XPutImage(window->display, window->window, window->gc, image, 0, 0, 0, 0,
                  static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    // Syncing also keeps the next frame from overwriting the shared block
    // while the server still reads it.
    endTrap(trap);
}

void platformPoll(PlatformWindow* window) {
    if (!window || !window->display) return;
    // The closing sync may read further events; they would not wake the
    // host's descriptor watch again, so they are drained here as well.
    constexpr int kMaxRounds = 8;
    for (int round = 0; round < kMaxRounds; ++round) {
        ErrorTrap trap{};
        beginTrap(trap, window->display, window->window);
        while (XPending(window->display) > 0) {
            XEvent event;
            XNextEvent(window->display, &event);
            dispatch(window, event);
        }
        endTrap(trap);
        if (XEventsQueued(window->display, QueuedAlready) == 0) break;
    }
}

int platformEventDescriptor(PlatformWindow* window) {
    if (!window || !window->display) return -1;
    return ConnectionNumber(window->display);
}

uintptr_t platformNativeWindow(PlatformWindow* window) {
    return window ? static_cast<uintptr_t>(window->window) : 0;
}

}  // namespace plomir
