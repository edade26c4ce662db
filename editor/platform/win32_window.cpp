#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "editor/platform/platform_window.h"
#include "module/memory.h"
#include "module/module_handle.h"
#include "module/version.h"

namespace plomir {

struct PlatformWindow {
    HWND handle;
    // Cleared before the window is destroyed, so nothing reaches a view
    // that is letting its window go.
    EditorCallbacks* callbacks;
    // The device context of the WM_PAINT in progress, else null.
    HDC paintDc;
    bool countsTowardClass;
};

namespace {

constexpr wchar_t kSurfaceClassName[] = L"PLOMIR_" PLOMIR_VERSION_TOKEN "_Surface";
constexpr wchar_t kSurfaceTitle[] = L"PLOMIR";
constexpr UINT_PTR kRepaintTimerId = 1;
constexpr UINT kRepaintIntervalMs = kEditorTickIntervalMs;
constexpr double kWheelUnitsPerNotch = 120.0;

// Live editor windows in the process: the class goes when the last one does,
// while other editors may still be using it.
std::atomic<int32_t> surfaceWindowCount{0};

HINSTANCE moduleInstance() {
    return static_cast<HINSTANCE>(moduleHandle());
}

// Client coordinates are signed: a captured mouse left of or above the window
// reports negative values.
int32_t lowWordSigned(LPARAM value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uintptr_t>(value) & 0xFFFF));
}

int32_t highWordSigned(uintptr_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

LRESULT CALLBACK surfaceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        PlatformWindow* window = static_cast<PlatformWindow*>(creation->lpCreateParams);
        if (window != nullptr) {
            window->handle = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    PlatformWindow* window = reinterpret_cast<PlatformWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    const bool shift = (static_cast<uint16_t>(GetKeyState(VK_SHIFT)) & 0x8000u) != 0;
    const int32_t x = lowWordSigned(lParam);
    const int32_t y = highWordSigned(static_cast<uintptr_t>(lParam));

    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            window->paintDc = BeginPaint(hwnd, &paint);
            if (window->callbacks != nullptr) window->callbacks->paint();
            EndPaint(hwnd, &paint);
            window->paintDc = nullptr;
            return 0;
        }
        case WM_ERASEBKGND:
            // Every paint covers the whole surface; clearing first would flicker.
            return 1;
        case WM_TIMER:
            if (window->callbacks != nullptr) window->callbacks->tick();
            return 0;
        case WM_MOUSEMOVE:
            if (window->callbacks != nullptr) window->callbacks->mouseMove(x, y, shift);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetCapture(hwnd);
            if (window->callbacks != nullptr) {
                window->callbacks->mouseDown(x, y, shift, message == WM_LBUTTONDBLCLK);
            }
            return 0;
        case WM_LBUTTONUP:
            ReleaseCapture();
            if (window->callbacks != nullptr) window->callbacks->mouseUp(x, y);
            return 0;
        case WM_CAPTURECHANGED:
            // Losing the mouse ends a gesture exactly as a release does.
            if (window->callbacks != nullptr) window->callbacks->mouseUp(0, 0);
            return 0;
        case WM_MOUSEWHEEL: {
            POINT point{x, y};  // screen coordinates for this message
            ScreenToClient(hwnd, &point);
            const double steps = highWordSigned(static_cast<uintptr_t>(wParam)) / kWheelUnitsPerNotch;
            if (window->callbacks != nullptr) window->callbacks->mouseWheel(point.x, point.y, steps);
            return 0;
        }
        case WM_NCDESTROY:
            KillTimer(hwnd, kRepaintTimerId);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            window->handle = nullptr;
            return DefWindowProcW(hwnd, message, wParam, lParam);
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

const char* platformWindowType() {
    return "HWND";
}

PlatformWindow* createPlatformWindow(void* parent, EditorCallbacks* callbacks, int32_t width, int32_t height) {
    PlatformWindow* window = static_cast<PlatformWindow*>(allocZeroed(sizeof(PlatformWindow)));
    if (window == nullptr) return nullptr;
    window->callbacks = callbacks;

    WNDCLASSEXW surfaceClass{};
    surfaceClass.cbSize = sizeof(surfaceClass);
    surfaceClass.style = CS_DBLCLKS;
    surfaceClass.lpfnWndProc = surfaceWindowProc;
    surfaceClass.hInstance = moduleInstance();
    surfaceClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    surfaceClass.lpszClassName = kSurfaceClassName;
    // Fails harmlessly when another editor of this module registered it already.
    RegisterClassExW(&surfaceClass);

    HWND handle = CreateWindowExW(0, kSurfaceClassName, kSurfaceTitle, WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                  static_cast<HWND>(parent), nullptr, moduleInstance(), window);
    if (handle == nullptr) {
        freeBlock(window);
        return nullptr;
    }
    window->handle = handle;
    surfaceWindowCount.fetch_add(1);
    window->countsTowardClass = true;
    SetTimer(handle, kRepaintTimerId, kRepaintIntervalMs, nullptr);
    return window;
}

void destroyPlatformWindow(PlatformWindow* window) {
    if (window == nullptr) return;
    window->callbacks = nullptr;
    if (window->handle != nullptr) {
        KillTimer(window->handle, kRepaintTimerId);
        DestroyWindow(window->handle);
    }
    if (window->countsTowardClass && surfaceWindowCount.fetch_sub(1) - 1 == 0) {
        UnregisterClassW(kSurfaceClassName, moduleInstance());
    }
    freeBlock(window);
}

// The canvas itself is the back buffer: each frame goes to the window as a
// DIB described afresh from the canvas's size, so only the window is resized.
bool resizePlatformWindow(PlatformWindow* window, int32_t width, int32_t height) {
    if (window == nullptr || window->handle == nullptr || width <= 0 || height <= 0) return false;
    return SetWindowPos(window->handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

void presentCanvas(PlatformWindow* window, const uint32_t* pixels, int32_t width, int32_t height) {
    if (window == nullptr || window->handle == nullptr) return;
    HDC dc = window->paintDc;
    const bool ownDc = dc == nullptr;
    if (ownDc) {
        dc = GetDC(window->handle);
        if (dc == nullptr) return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows run from the top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    if (ownDc) ReleaseDC(window->handle, dc);
}

// Window messages reach the window procedure directly; there is no descriptor to drain.
void platformPoll(PlatformWindow*) {}

int platformEventDescriptor(PlatformWindow*) {
    return -1;
}

uintptr_t platformNativeWindow(PlatformWindow* window) {
    return window ? reinterpret_cast<uintptr_t>(window->handle) : 0;
}

}  // namespace plomir
