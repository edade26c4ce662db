#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace plomir {

// The test host's own connection to the X server. Any protocol error on any
// connection of the process (the plug-in's included) is counted and shown,
// instead of Xlib's default of ending the process.
class TestDisplay {
public:
    Display* display = nullptr;

    bool open() {
        // Fake input moves the real pointer, so these tests run only where they
        // are asked for, on a virtual display of their own.
        if (!std::getenv("PLOMIR_X11_TESTS") || !std::getenv("DISPLAY")) return false;
        // A server that lost its last client resets and refuses connections
        // for a moment.
        for (int attempt = 0; attempt < 40 && !display; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (!display) usleep(50000);
        }
        if (!display) return false;
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            close();
            return false;
        }
        errorCount() = 0;
        previous_ = XSetErrorHandler(countError);
        return true;
    }

    void close() {
        if (!display) return;
        XSync(display, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(display);
        display = nullptr;
    }

    int errors() const { return errorCount(); }
    Window root() const { return DefaultRootWindow(display); }

    // A mapped top-level window standing in for the host's editor frame.
    Window createParent(int x, int y, unsigned width, unsigned height) {
        // A dark grey, as a host's editor frame might be (a TrueColor pixel value).
        constexpr unsigned long kHostGrey = 0x303030;
        Window w = XCreateSimpleWindow(display, root(), x, y, width, height, 0, kHostGrey, kHostGrey);
        XSelectInput(display, w, StructureNotifyMask);
        XMapWindow(display, w);
        for (;;) {
            XEvent e;
            XWindowEvent(display, w, StructureNotifyMask, &e);
            if (e.type == MapNotify) break;
        }
        return w;
    }

    // The one child of the host window, None when there is none; more than one
    // is a leak and answers None as well.
    Window onlyChild(Window parent) const {
        Window rootReturn = None, parentReturn = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return None;
        const Window w = count == 1 ? children[0] : None;
        if (children) XFree(children);
        return w;
    }

    // Real pointer input through XTest, at a point given in w's coordinates.
    void movePointer(Window w, int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window ignored = None;
        XTranslateCoordinates(display, w, root(), x, y, &rootX, &rootY, &ignored);
        XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
        XSync(display, False);
    }
    // delayMs holds the event back, so its time stamp is that much later.
    void button(unsigned number, bool press, unsigned long delayMs = CurrentTime) {
        XTestFakeButtonEvent(display, number, press ? True : False, delayMs);
        XSync(display, False);
    }
    void shiftKey(bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), press ? True : False, CurrentTime);
        XSync(display, False);
    }

    // Pixels of the window on screen that differ from the expected 0x00RRGGBB
    // block; -1 when the window cannot be read.
    long countMismatches(Window w, const uint32_t* expected, int32_t width, int32_t height) const {
        XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (!image) return -1;
        long mismatches = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t got = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
                const uint32_t want = expected[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & 0xFFFFFFu;
                if (got != want) {
                    if (mismatches < 5) std::printf("pixel (%d, %d): got %06x, want %06x\n", x, y, got, want);
                    ++mismatches;
                }
            }
        }
        XDestroyImage(image);
        return mismatches;
    }

private:
    XErrorHandler previous_ = nullptr;

    static int& errorCount() {
        static int count = 0;
        return count;
    }

    static int countError(Display* d, XErrorEvent* e) {
        char text[128] = {};
        XGetErrorText(d, e->error_code, text, sizeof text);
        std::printf("X error: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code, e->minor_code,
                    e->resourceid);
        ++errorCount();
        return 0;
    }
};

}  // namespace plomir
