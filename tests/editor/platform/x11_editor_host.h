#pragma once

// The real bundle in a test host that embeds its editor in an X11 window of
// its own and drives it from its run loop, with real pointer input.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <vector>

#include "editor/draw/canvas.h"
#include "editor/draw/editor_frame.h"
#include "editor/draw/scaled_frame.h"
#include "module/class_ids.h"
#include "module/interface_ids.h"
#include "params/param_table.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/editor/platform/host_run_loop.h"
#include "tests/editor/platform/x11_test_display.h"

namespace plomir::test {

using namespace Steinberg;

inline constexpr int32_t kWidth = 1024;
inline constexpr int32_t kHeight = 680;

struct Edit {
    char kind;  // 'b' begin, 'p' perform, 'e' end
    Vst::ParamID id;
    double value;
    bool operator==(const Edit&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Edit& e) {
    out << e.kind << "(" << e.id;
    if (e.kind == 'p') out << ", " << e.value;
    return out << ")";
}

inline Edit beginEdit(Vst::ParamID id) { return {'b', id, 0.0}; }
inline Edit performEdit(Vst::ParamID id, double v) { return {'p', id, v}; }
inline Edit endEdit(Vst::ParamID id) { return {'e', id, 0.0}; }

class EditRecorder : public Vst::IComponentHandler {
public:
    std::vector<Edit> edits;
    std::atomic<int32_t> refs{1};

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (sameId(iid::kFUnknown, iid) || sameId(iid::kIComponentHandler, iid)) {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            ++refs;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override {
        edits.push_back({'b', id, 0.0});
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
        edits.push_back({'p', id, v});
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override {
        edits.push_back({'e', id, 0.0});
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

// The bundle's module, loaded as a Linux host loads it.
class BundleModule {
public:
    void* handle = dlopen(PLOMIR_BUNDLE_PATH, RTLD_NOW | RTLD_LOCAL);

    ~BundleModule() {
        if (handle) dlclose(handle);
    }
    bool enter() const {
        auto entry = reinterpret_cast<bool (*)(void*)>(handle ? dlsym(handle, "ModuleEntry") : nullptr);
        return entry && entry(handle);
    }
    void exit() const {
        auto leave = reinterpret_cast<bool (*)()>(handle ? dlsym(handle, "ModuleExit") : nullptr);
        if (leave) leave();
    }
    IPluginFactory* createFactory() const {
        auto get = reinterpret_cast<IPluginFactory*(PLUGIN_API*)()>(handle ? dlsym(handle, "GetPluginFactory")
                                                                          : nullptr);
        return get ? get() : nullptr;
    }
};

// The real bundle in a test host that embeds its editor in an X11 window of
// its own and drives it from its run loop, with real pointer input.
class X11EditorHostTest : public ::testing::Test {
protected:
    TestDisplay test;
    BundleModule module;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    HostRunLoop host;         // the plug frame, with the run loop
    HostRunLoop hostContext;  // offers no run loop unless a test says so
    EditRecorder handler;
    IPlugView* view = nullptr;
    Window parent = None;
    int32_t pointerX = -1;  // the last pointer position the view has seen, in layout pixels
    int32_t pointerY = -1;
    int32_t width = kWidth;  // the editor window's size
    int32_t height = kHeight;

    void SetUp() override {
        if (!test.open()) GTEST_SKIP() << "needs PLOMIR_X11_TESTS=1 and a virtual X display with XTest";
        hostContext.offerRunLoop = false;
        ASSERT_NE(module.handle, nullptr) << dlerror();
        ASSERT_TRUE(module.enter());
        factory = module.createFactory();
        ASSERT_NE(factory, nullptr);
        void* obj = nullptr;
        ASSERT_EQ(factory->createInstance(kControllerClassId, iid::kIEditController, &obj), kResultOk);
        controller = static_cast<Vst::IEditController*>(obj);
        ASSERT_EQ(controller->initialize(static_cast<IPlugFrame*>(&hostContext)), kResultOk);
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        parent = test.createParent(40, 40, 1100, 760);
        // Start with the pointer well away from the editor.
        XTestFakeMotionEvent(test.display, -1, 1250, 1000, CurrentTime);
        XSync(test.display, False);
    }

    void TearDown() override {
        if (!test.display) return;
        if (view) {
            view->removed();
            EXPECT_EQ(view->release(), 0u);
        }
        host.runFor(50);
        if (controller) {
            controller->terminate();
            controller->release();
        }
        if (factory) factory->release();
        module.exit();
        XSync(test.display, False);
        EXPECT_EQ(test.errors(), 0);
        EXPECT_TRUE(host.timers.empty());
        EXPECT_TRUE(host.watches.empty());
        EXPECT_EQ(host.refs.load(), 1);
        EXPECT_EQ(hostContext.refs.load(), 1);
        EXPECT_EQ(handler.refs.load(), 1);
        test.close();
    }

    Window child() const { return test.onlyChild(parent); }

    void attach() {
        ASSERT_EQ(view->setFrame(&host), kResultOk);
        ASSERT_EQ(view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), kResultOk);
    }

    // The layout pixel a window pixel shows, rounding down as the view does.
    static int32_t toLayout(int32_t p, int32_t layoutSize, int32_t size) {
        const int64_t scaled = static_cast<int64_t>(p) * layoutSize;
        return static_cast<int32_t>(scaled >= 0 ? scaled / size : -((-scaled + size - 1) / size));
    }

    // Moves the pointer to a point of the editor and lets the run loop deliver it.
    void moveTo(int32_t x, int32_t y) {
        test.movePointer(child(), x, y);
        pointerX = toLayout(x, kWidth, width);
        pointerY = toLayout(y, kHeight, height);
        host.runFor(60);
    }
    void click(unsigned button, bool press) {
        test.button(button, press);
        host.runFor(60);
    }
    // Waits for the host calls one input should cause, then takes them.
    std::vector<Edit> takeEdits(size_t expected) {
        host.runUntil([&] { return handler.edits.size() >= expected; });
        host.runFor(40);
        std::vector<Edit> taken;
        taken.swap(handler.edits);
        return taken;
    }

    double value(Vst::ParamID id) const { return controller->getParamNormalized(id); }

    // The renderer's frame for the state the host sees, at the window's size:
    // the controller's values and the pointer where the view last saw it, in
    // layout pixels.
    std::vector<uint32_t> expectedFrame() const {
        double values[kParamCount];
        for (uint32_t id = 0; id < kParamCount; ++id) values[id] = value(id);
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(width, height)));
        Canvas canvas{pixels.data(), width, height};
        renderEditorScaled(canvas, scratch.data(), EditorViewState{values, false, -1, pointerX, pointerY});
        return pixels;
    }

    // The window's pixels, once the run loop has had two repaint ticks.
    long windowMismatches(const std::vector<uint32_t>& expected) {
        const int ticks = host.timerCalls + 2;
        host.runUntil([&] { return host.timerCalls >= ticks; });
        return test.countMismatches(child(), expected.data(), width, height);
    }
};

}  // namespace plomir::test
