// A Windows host around the editor: a top-level window, the controller and its
// view from the real module, real window messages sent to the view's child
// window, and the window's pixels read back and compared with the frame the
// renderer draws for the same state.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/scaled_frame.h"
#include "editor/draw/knob.h"
#include "params/param_table.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/support/module_loader.h"
#include "tests/windows/module_image.h"
#include "module/version.h"

namespace {

using namespace Steinberg;
using Steinberg::Vst::ParamID;
using plomir::test::kBundlePath;
using plomir::test::ModuleLibrary;

// Loads the plug-in module, opens its editor in a window and drives it with the messages Windows
// would send. Each test gets a new controller, view and frame window from the fixture, and calls
// attach before it sends input. Results are checked three ways: the controller's parameter values,
// the edits a recording handler received, and the window's pixels against a reference frame.
// Messages are sent synchronously, so values and edits can be checked at once, while pixels need
// the message loop to run.
constexpr wchar_t kSurfaceClass[] = L"PLOMIR_" PLOMIR_VERSION_TOKEN "_Surface";
constexpr wchar_t kHostFrameClass[] = L"PlomirTestHostFrame";
constexpr int kWidth = plomir::kEditorWidth;
constexpr int kHeight = plomir::kEditorHeight;
constexpr int kValueCount = static_cast<int>(plomir::kParamCount);

// The size comes from the type because array parameters are really pointers; sizeof(a) would
// compare only a pointer's worth of bytes.
bool sameTuid(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

// The fixture owns this object as a member, so the reference count is a constant and release
// deletes nothing.
struct HostContext : FUnknown {
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!sameTuid(iid, FUnknown_iid)) return kNoInterface;
        *obj = this;
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Values are compared exactly, so a test must compute its expected number with the same operations
// in the same order as the editor, or the last bit may differ.
struct Call {
    enum Kind { kBegin, kPerform, kEnd } kind;
    ParamID id;
    double value;
    bool operator==(const Call& o) const { return kind == o.kind && id == o.id && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
    // Indexed by Kind, so the order must follow the enum. Google Test uses this operator to print
    // the calls when a comparison fails.
    static const char* const names[] = {"beginEdit", "performEdit", "endEdit"};
    os << names[c.kind] << "(" << c.id;
    if (c.kind == Call::kPerform) os << ", " << c.value;
    return os << ")";
}

// Begin and end carry a fixed 0.0, so that comparing whole calls does not depend on a value they
// do not have.
Call began(ParamID id) { return {Call::kBegin, id, 0.0}; }
Call performed(ParamID id, double v) { return {Call::kPerform, id, v}; }
Call ended(ParamID id) { return {Call::kEnd, id, 0.0}; }

// Records the edits in the order the editor makes them; answers only for
// IComponentHandler, so no group edit brackets them.
class RecordingHandler : public Vst::IComponentHandler {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!sameTuid(iid, FUnknown_iid) && !sameTuid(iid, Vst::IComponentHandler_iid)) return kNoInterface;
        *obj = this;
        // The caller receives a counted pointer and must release it; the count is checked at the
        // end of every test.
        ++refs;
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override {
        calls.push_back(began(id));
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
        calls.push_back(performed(id, v));
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override {
        calls.push_back(ended(id));
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

    std::vector<Call> calls;
    // The one reference is the fixture's own. Reaching zero deletes nothing, and TearDown expects
    // exactly 1 again, which exposes a reference the module kept or released twice.
    int refs = 1;
};

void registerHostFrameClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostFrameClass;
    // From the second call on, the class already exists and registration fails without harm. The
    // result is not needed, since a missing class makes CreateWindowExW return null.
    RegisterClassExW(&wc);
}

// A top-level window whose client area holds the editor, placed at (x, y).
HWND createHostFrame(int x, int y, int width = kWidth, int height = kHeight) {
    registerHostFrameClass();
    RECT r{0, 0, width, height};
    // Grows the wanted client area to the outer window size. The left and top edges become
    // negative, which is why the width is right minus left and not just right.
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND frame = CreateWindowExW(0, kHostFrameClass, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
    if (frame) UpdateWindow(frame);
    return frame;
}

// Runs the thread's message loop for the given time: timers, paints and
// anything posted arrive as they would in a host.
void pumpMessages(DWORD milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    for (;;) {
        MSG msg;
        // Empties the queue before looking at the clock, so messages that are already waiting are
        // dispatched even when the time is 0.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        // Sleeps until a message arrives or the remaining time is over, instead of spinning. The
        // subtraction cannot wrap because now is below until here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    }
}

// What the window shows, as 0x00RRGGBB words, read with GetDC + BitBlt into a
// top-down 32-bit DIB section.
std::vector<uint32_t> readWindowPixels(HWND window, int width = kWidth, int height = kHeight) {
    std::vector<uint32_t> pixels;
    HDC source = GetDC(window);
    if (!source) return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height puts the top row first, the order in which the canvas is compared; a
    // positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(source);
    // If a step fails the vector stays empty, and samePixels then reports a size mismatch rather
    // than comparing garbage.
    if (dib && memory && bits) {
        HGDIOBJ old = SelectObject(memory, dib);
        if (BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY)) {
            // GDI may batch its drawing, so the copy has to be completed before the bitmap's
            // memory is read directly.
            GdiFlush();
            const auto* words = static_cast<const uint32_t*>(bits);
            pixels.assign(words, words + static_cast<size_t>(width) * height);
            // The top byte has no defined meaning in this format. It is cleared here and in the
            // reference frame, so only colour is compared.
            for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
        }
        // The bitmap must be out of the device context before DeleteObject can free it.
        SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    if (dib) DeleteObject(dib);
    ReleaseDC(window, source);
    return pixels;
}

// The defaults describe an untouched editor: list closed, nothing dragged (-1), mouse at the
// origin. The tests pass {} for that state.
struct FrameState {
    bool listOpen = false;
    int32_t dragTarget = -1;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
};

// The frame at the editor's size; the state's mouse is in layout pixels.
std::vector<uint32_t> referenceFrame(const double* values, const FrameState& s, int width = kWidth,
                                     int height = kHeight) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    std::vector<uint32_t> scratch(static_cast<size_t>(plomir::scaledFrameScratchPixels(width, height)));
    plomir::Canvas canvas{pixels.data(), width, height};
    // Filled by position, so the order must stay in step with the fields of EditorViewState.
    plomir::EditorViewState state{values, s.listOpen, s.dragTarget, s.lastMouseX, s.lastMouseY};
    plomir::renderEditorScaled(canvas, scratch.data(), state);
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
}

::testing::AssertionResult samePixels(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& expected) {
    if (shown.size() != expected.size())
        return ::testing::AssertionFailure() << "read back " << shown.size() << " pixels";
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // The counter rises only for a mismatch, and it is still 0 only at the first one, so first
        // keeps the lowest differing index.
        if (shown[i] != expected[i] && differing++ == 0) first = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ; first at index " << first
                                         << ": window " << std::hex << shown[first]
                                         << ", renderer " << expected[first];
}

// Each coordinate keeps its low 16 bits, so a point above the window survives as a signed value:
// -700 travels as 0xFD44 and must be read back as signed.
LPARAM clientPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Changes the key table of this thread only, which is what GetKeyState reads there. The high bit,
// 0x80, means the key is down. A posted or sent mouse message does not change this table by
// itself.
void setShiftKey(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE state = down ? 0x80 : 0x00;
    keys[VK_SHIFT] = state;
    keys[VK_LSHIFT] = state;
    SetKeyboardState(keys);
}

class EditorHost : public ::testing::Test {
protected:
    // A failed assertion leaves the later pointers null. Google Test still calls TearDown then,
    // which is why the releases there test for null.
    void SetUp() override {
        // Keep the real pointer away from the editor, so that only the
        // messages a test sends move the view's mouse position.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2);
        setShiftKey(false);
        ASSERT_TRUE(module.loaded()) << module.error();
        // The module's entry function has to run before anything is created from its factory.
        ASSERT_TRUE(module.enter());
        factory = module.createFactory();
        ASSERT_NE(factory, nullptr);
        PClassInfo info{};
        ASSERT_EQ(factory->getClassInfo(1, &info), kResultOk);
        ASSERT_EQ(factory->createInstance(info.cid, Vst::IEditController_iid, reinterpret_cast<void**>(&controller)),
                  kResultOk);
        ASSERT_EQ(controller->initialize(&context), kResultOk);
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
        frame = createHostFrame(0, 0);
        ASSERT_NE(frame, nullptr);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
    }

    // The order matters: the view goes first, then the controller drops the handler and
    // terminates, then the factory. Only after that can the handler's count be checked and the
    // module's exit function be called.
    void TearDown() override {
        setShiftKey(false);
        if (view) view->release();
        if (controller) {
            controller->setComponentHandler(nullptr);
            controller->terminate();
            controller->release();
        }
        if (frame) DestroyWindow(frame);
        if (factory) factory->release();
        EXPECT_EQ(handler.refs, 1);
        EXPECT_TRUE(module.exit());
    }

    HMODULE image() const { return static_cast<HMODULE>(module.nativeHandle()); }

    // Searches the direct children of the given window by class name and yields null if there is
    // none, so it also proves that a window is gone.
    static HWND surfaceOf(HWND parent) { return FindWindowExW(parent, nullptr, kSurfaceClass, nullptr); }

    bool surfaceClassRegistered() const {
        WNDCLASSEXW wc{};
        // A window class belongs to the module that registered it, so the query passes the
        // module's handle and not the test program's.
        wc.cbSize = sizeof wc;
        return GetClassInfoExW(image(), kSurfaceClass, &wc) != 0;
    }

    // Sets surface, which the input helpers and showsFrame use, so it must run before them, and
    // again after a removal.
    void attach() {
        ASSERT_EQ(view->attached(frame, kPlatformTypeHWND), kResultOk);
        surface = surfaceOf(frame);
        ASSERT_NE(surface, nullptr);
    }

    std::vector<double> values() const {
        std::vector<double> v(kValueCount);
        // The index is the parameter's ID, the order in which the renderer looks values up.
        for (int id = 0; id < kValueCount; ++id) v[id] = controller->getParamNormalized(static_cast<ParamID>(id));
        return v;
    }
    double value(ParamID id) const { return controller->getParamNormalized(id); }

    LRESULT send(UINT message, WPARAM keys, int x, int y) {
        lastMessageX = x;
        lastMessageY = y;
        // The window belongs to this thread, so the window procedure has finished when the call
        // returns. The point is remembered in window pixels for idleAtLastMessage.
        return SendMessageW(surface, message, keys, clientPoint(x, y));
    }
    void click(int x, int y) {
        send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        send(WM_LBUTTONUP, 0, x, y);
    }
    // The wheel message carries the pointer in screen coordinates.
    void wheel(int x, int y, int delta) {
        POINT p{x, y};
        ClientToScreen(surface, &p);
        // The wheel delta is the high word and is signed: -240 travels as 0xFF10. Unlike send,
        // this does not record the point.
        SendMessageW(surface, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(delta))),
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    }

    // Runs the message loop until the window shows the frame the renderer
    // draws from the controller's values and the given state, or two seconds
    // (some sixty timer ticks) have passed on a busy machine.
    ::testing::AssertionResult showsFrame(const FrameState& state, int width = kWidth, int height = kHeight) {
        // Computed once, before waiting, so it fixes the values as they are at the call.
        const std::vector<uint32_t> expected = referenceFrame(values().data(), state, width, height);
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        // The result starts as a failure, so the loop runs at least one 40 ms round and stops at
        // the first match, after at most 50.
        for (int waited = 0; waited < 2000 && !result; waited += 40) {
            pumpMessages(40);
            result = samePixels(readWindowPixels(surface, width, height), expected);
        }
        return result;
    }
    // The coordinates match the layout only while the window has the editor's own size.
    FrameState idleAtLastMessage() const { return {false, -1, lastMessageX, lastMessageY}; }

    ModuleLibrary module{kBundlePath};
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    HostContext context;
    RecordingHandler handler;
    HWND frame = nullptr;
    IPlugView* view = nullptr;
    HWND surface = nullptr;
    int lastMessageX = 0;
    int lastMessageY = 0;
};

TEST_F(EditorHost, AttachedOpensTheSurfaceChildAndShowsAFullFrame) {
    // A handle type of another platform is refused without creating a window, and the same view
    // can still be attached afterwards.
    EXPECT_EQ(view->attached(frame, "NSView"), kResultFalse);
    EXPECT_EQ(surfaceOf(frame), nullptr);
    attach();

    EXPECT_EQ(GetParent(surface), frame);
    wchar_t title[32] = {};
    GetWindowTextW(surface, title, 32);
    EXPECT_STREQ(title, L"PLOMIR");
    const LONG_PTR style = GetWindowLongPtrW(surface, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    // Windows sends double-click messages only to classes with this style. The double-click test
    // sends the message itself, so it would not notice the style missing.
    EXPECT_NE(GetClassLongPtrW(surface, GCL_STYLE) & CS_DBLCLKS, 0);
    RECT client{};
    GetClientRect(surface, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    EXPECT_TRUE(surfaceClassRegistered());

    EXPECT_EQ(view->attached(frame, kPlatformTypeHWND), kResultFalse) << "a second attach without removed";
    EXPECT_TRUE(showsFrame({}));
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(EditorHost, TimerTicksShowHostChanges) {
    attach();
    // Gives the first frame time to appear, since the check below needs it on screen.
    pumpMessages(120);
    const std::vector<double> before = values();
    ASSERT_EQ(controller->setParamNormalized(plomir::kParamMix, 0.1), kResultOk);
    ASSERT_EQ(controller->setParamNormalized(plomir::kParamDamage, 0.8), kResultOk);
    const std::vector<uint32_t> oldFrame = referenceFrame(before.data(), {});
    // If both states drew the same picture, the comparisons that follow would prove nothing.
    ASSERT_FALSE(samePixels(oldFrame, referenceFrame(values().data(), {}))) << "the change must be visible";
    // Nothing has run the message loop since the change: the old frame is still up.
    EXPECT_TRUE(samePixels(readWindowPixels(surface), oldFrame));
    EXPECT_TRUE(showsFrame({}));
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(EditorHost, GestureFieldPressSetsBendAndForceAndReleaseEndsBoth) {
    attach();
    send(WM_LBUTTONDOWN, MK_LBUTTON, 339, 295);
    EXPECT_EQ(GetCapture(), surface);
    EXPECT_EQ(value(plomir::kParamBend), 0.5);
    EXPECT_EQ(value(plomir::kParamForce), 0.5);
    // A drag target of -2 is the gesture field, as opposed to -1 for none.
    EXPECT_TRUE(showsFrame({false, -2, 339, 295}));
    send(WM_LBUTTONUP, 0, 339, 295);
    EXPECT_EQ(GetCapture(), nullptr);
    // Both edits open before either value is sent, and both close only on release. IDs 0 and 1 are
    // bend and force.
    EXPECT_EQ(handler.calls, (std::vector<Call>{began(0), began(1), performed(0, 0.5), performed(1, 0.5), ended(0), ended(1)}));
    EXPECT_TRUE(showsFrame(idleAtLastMessage()));
}

TEST_F(EditorHost, KnobDragScalesByShiftAtEveryMove) {
    attach();
    const plomir::KnobSpec& knob = plomir::kKnobLayout[0];
    const ParamID id = knob.paramId;
    const int x = knob.centerX;
    const int y = knob.centerY;
    const double start = value(id);

    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    send(WM_MOUSEMOVE, MK_LBUTTON, x, y - 40);
    // Written out in the same form as a drag distance times a rate to get identical rounding: 40
    // pixels add 0.16.
    const double plain = start + (y - (y - 40)) * 0.004;
    EXPECT_EQ(value(id), plain);

    setShiftKey(true);
    // The pointer has not moved, yet the value changes: the whole distance from the press is
    // rescaled, 40 * 0.00055 = 0.022 above the start, and is not added to the earlier 0.16.
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, x, y - 40);
    const double fine = start + (y - (y - 40)) * 0.00055;
    EXPECT_EQ(value(id), fine);
    setShiftKey(false);

    // 1000 pixels would add 4.0, so the value is held at the upper limit of 1.0.
    send(WM_MOUSEMOVE, MK_LBUTTON, x, y - 1000);
    EXPECT_EQ(value(id), 1.0);
    send(WM_LBUTTONUP, 0, x, y - 1000);
    EXPECT_EQ(handler.calls, (std::vector<Call>{began(id), performed(id, plain), performed(id, fine), performed(id, 1.0),
                                                ended(id)}));
    EXPECT_TRUE(showsFrame(idleAtLastMessage()));

    handler.calls.clear();
    send(WM_MOUSEMOVE, 0, 20, 20);
    EXPECT_TRUE(handler.calls.empty()) << "hovering edits nothing";
    EXPECT_EQ(value(id), 1.0);
    EXPECT_TRUE(showsFrame(idleAtLastMessage()));
}

TEST_F(EditorHost, DoubleClickResetsAKnobToItsDefault) {
    attach();
    const plomir::KnobSpec& knob = plomir::kKnobLayout[0];
    const ParamID id = knob.paramId;
    const double defaultValue = plomir::kMaterialPresets[0].values[id];
    // Moves the knob to a chosen value first, so that the reset has something to undo.
    ASSERT_EQ(controller->setParamNormalized(id, 0.1), kResultOk);

    // This is the sequence Windows produces for a double click. The first press opens and closes
    // an edit without a value; the second one carries the reset.
    send(WM_LBUTTONDOWN, MK_LBUTTON, knob.centerX, knob.centerY);
    send(WM_LBUTTONUP, 0, knob.centerX, knob.centerY);
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, knob.centerX, knob.centerY);
    send(WM_LBUTTONUP, 0, knob.centerX, knob.centerY);

    EXPECT_EQ(value(id), defaultValue);
    EXPECT_EQ(handler.calls,
              (std::vector<Call>{began(id), ended(id), began(id), performed(id, defaultValue), ended(id)}));
    EXPECT_TRUE(showsFrame(idleAtLastMessage()));
}

TEST_F(EditorHost, WheelPointIsTakenFromScreenCoordinates) {
    attach();
    const plomir::KnobSpec& knob = plomir::kKnobLayout[4];
    const ParamID id = knob.paramId;
    const double start = value(id);

    // 120 is one wheel notch and moves the knob by 0.025. The -240 below is two notches back, so
    // the knob ends 0.025 under its start.
    wheel(knob.centerX, knob.centerY, 120);
    const double up = start + 1.0 * 0.025;
    EXPECT_EQ(value(id), up);
    wheel(knob.centerX, knob.centerY, -240);
    const double down = up + -2.0 * 0.025;
    EXPECT_EQ(value(id), down);

    const double mix = value(plomir::kParamMix);
    wheel(400, 610, 120);
    const double mixUp = mix + 1.0 * 0.02;
    EXPECT_EQ(value(plomir::kParamMix), mixUp);
    EXPECT_EQ(handler.calls, (std::vector<Call>{began(id), performed(id, up), ended(id), began(id), performed(id, down),
                                                ended(id), began(plomir::kParamMix),
                                                performed(plomir::kParamMix, mixUp), ended(plomir::kParamMix)}));

    handler.calls.clear();
    // Besides making no edit, this click records its point, which the pixel check below uses as
    // the mouse position.
    click(400, 610);
    EXPECT_TRUE(handler.calls.empty()) << "the wheel area is taller than the slider's click area";
    EXPECT_TRUE(showsFrame(idleAtLastMessage()));
}

TEST_F(EditorHost, RemovedDestroysTheWindowAndAReattachOpensANewOne) {
    attach();
    const HWND first = surface;
    const plomir::KnobSpec& knob = plomir::kKnobLayout[1];
    // The button is left down on purpose: removing the view has to close the open edit, or the
    // host would be left with a begin that has no end.
    send(WM_LBUTTONDOWN, MK_LBUTTON, knob.centerX, knob.centerY);

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(handler.calls, (std::vector<Call>{began(knob.paramId), ended(knob.paramId)}));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(surfaceOf(frame), nullptr);
    EXPECT_FALSE(surfaceClassRegistered()) << "the last editor window closed";

    attach();
    EXPECT_TRUE(surfaceClassRegistered());
    // The mouse position from before the removal is still expected in the new window's frame.
    EXPECT_TRUE(showsFrame(idleAtLastMessage()));
}

TEST_F(EditorHost, FinalReleaseWhileDraggingEndsTheEditAndUnregistersTheClass) {
    attach();
    const HWND window = surface;
    const plomir::KnobSpec& knob = plomir::kKnobLayout[2];
    send(WM_LBUTTONDOWN, MK_LBUTTON, knob.centerX, knob.centerY);

    EXPECT_EQ(view->release(), 0u);
    // The last reference is gone, so the pointer is cleared to keep TearDown from releasing it
    // again.
    view = nullptr;
    EXPECT_EQ(handler.calls, (std::vector<Call>{began(knob.paramId), ended(knob.paramId)}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(surfaceClassRegistered());
    // Runs the loop once more, so that a timer or message left over from the destroyed window
    // would be dispatched while the module is still loaded.
    pumpMessages(100);
}

TEST_F(EditorHost, TwoOpenEditorsShareTheWindowClass) {
    attach();
    HWND secondFrame = createHostFrame(40, 40);
    ASSERT_NE(secondFrame, nullptr);
    IPlugView* second = controller->createView("editor");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->attached(secondFrame, kPlatformTypeHWND), kResultOk);
    HWND secondSurface = surfaceOf(secondFrame);
    ASSERT_NE(secondSurface, nullptr);
    // Equal atoms mean that both windows were made from the same registered class.
    EXPECT_EQ(GetClassLongPtrW(surface, GCW_ATOM), GetClassLongPtrW(secondSurface, GCW_ATOM));

    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_TRUE(surfaceClassRegistered()) << "one editor is still open";
    // The pixel helpers read whichever window surface names. Both views share one controller, so
    // the expected values are the same.
    surface = secondSurface;
    EXPECT_TRUE(showsFrame({})) << "the remaining editor keeps painting";

    EXPECT_EQ(second->removed(), kResultOk);
    EXPECT_FALSE(surfaceClassRegistered());
    EXPECT_EQ(second->release(), 0u);
    DestroyWindow(secondFrame);
}

TEST_F(EditorHost, AttachWithoutPixelMemoryReportsOutOfMemoryAndCanBeRetried) {
    {
        // The limit is 1,048,576 bytes. The inner block ends this object's life before the second
        // attach.
        plomir::test::HeapAllocFailure noLargeBlocks(image(), 1 << 20);
        ASSERT_TRUE(noLargeBlocks.active());
        // This is the Windows out-of-memory HRESULT. The cast is needed because the result type is
        // signed and the code would compare as a negative number.
        EXPECT_EQ(static_cast<uint32_t>(view->attached(frame, kPlatformTypeHWND)), 0x8007000Eu);
        EXPECT_EQ(surfaceOf(frame), nullptr);
        EXPECT_FALSE(surfaceClassRegistered());
    }
    attach();
    EXPECT_TRUE(showsFrame({}));
}

// The host's content scale and its own resizes: the child window takes the
// size, every frame is drawn and shown at it, and input maps back to the
// layout. The frame window is made large enough first, as a host does.
TEST_F(EditorHost, ContentScaleAndResizesReachTheSurfaceItsPixelsAndItsInput) {
    HWND large = createHostFrame(0, 0, 2048, 1360);
    ASSERT_NE(large, nullptr);
    DestroyWindow(frame);
    // The fixture's variable takes over the larger window, so attach uses it and TearDown destroys
    // it.
    frame = large;
    attach();
    IPlugViewContentScaleSupport* scale = nullptr;
    // A successful query hands over a reference of its own, which is why the test ends with a
    // release.
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport_iid, reinterpret_cast<void**>(&scale)), kResultOk);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultTrue);
    RECT client{};
    GetClientRect(surface, &client);
    EXPECT_EQ(client.right, 2048);
    EXPECT_EQ(client.bottom, 1360);
    EXPECT_TRUE(showsFrame({}, 2048, 1360));

    // Hardness, 100 window pixels up at 2x: 50 layout pixels.
    const plomir::KnobSpec& knob = plomir::kKnobLayout[0];
    const double start = value(knob.paramId);
    send(WM_LBUTTONDOWN, MK_LBUTTON, 2 * knob.centerX, 2 * knob.centerY);
    send(WM_MOUSEMOVE, MK_LBUTTON, 2 * knob.centerX, 2 * knob.centerY - 100);
    // 100 window pixels at scale 2 are 50 layout pixels, which add 0.2.
    const double moved = start + 50 * 0.004;
    EXPECT_EQ(value(knob.paramId), moved);

    // A resize while the button is held and the timer runs: the drag goes on in layout pixels.
    pumpMessages(100);
    // 1536 by 1020 is 1.5 times the layout size, so the drag changes scale halfway through.
    ViewRect smaller{0, 0, 1536, 1020};
    ASSERT_EQ(view->onSize(&smaller), kResultOk);
    GetClientRect(surface, &client);
    EXPECT_EQ(client.right, 1536);
    pumpMessages(100);
    // 1127 / 1.5 = 751.3 and 224 / 1.5 = 149.3, rounded down to the layout point.
    send(WM_MOUSEMOVE, MK_LBUTTON, 1127, 224);  // layout (751, 149)
    send(WM_LBUTTONUP, 0, 1127, 224);
    // The same value twice shows that the distance is still 50 layout pixels from the press,
    // although the window pixels are different.
    EXPECT_EQ(handler.calls, (std::vector<Call>{began(knob.paramId), performed(knob.paramId, moved),
                                                performed(knob.paramId, moved), ended(knob.paramId)}));
    // The expected mouse is given in layout pixels, so idleAtLastMessage, which holds window
    // pixels, cannot be used here.
    EXPECT_TRUE(showsFrame({false, -1, 751, 149}, 1536, 1020));

    ViewRect unit{0, 0, kWidth, kHeight};
    ASSERT_EQ(view->onSize(&unit), kResultOk);
    GetClientRect(surface, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    EXPECT_TRUE(showsFrame({false, -1, 751, 149}));
    scale->release();
}

}  // namespace
