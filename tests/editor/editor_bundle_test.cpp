// The editor view as a host reaches it: through the built module's factory,
// the controller's createView and the view's published faces.

#include <string>

#include <gtest/gtest.h>

#include "module/class_ids.h"
#include "tests/editor/host_doubles.h"
#include "tests/support/module_loader.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

// Takes the controller from the module's own factory and gives it a recording handler, whose
// reference count then shows whether the controller let go of it.
class EditorBundleTest : public ::testing::Test {
protected:
    ModuleLibrary module{kBundlePath};
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    RecordingHandler handler{false};

    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(module.enter());
        factory = module.createFactory();
        ASSERT_NE(factory, nullptr);
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(kControllerClassId, iid::kIEditController, &out), kResultOk);
        controller = static_cast<Vst::IEditController*>(out);
        ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    }
    void TearDown() override {
        // Null when SetUp stopped early or when the test has already given up its reference.
        if (controller != nullptr) {
            controller->terminate();
            controller->release();
        }
        if (factory != nullptr) factory->release();
        // The handler starts with a count of one, so one here means every reference taken on it
        // was returned. This has to follow the controller's release and come before the module is
        // left.
        EXPECT_EQ(handler.refs.load(), 1);
        module.exit();
    }
};

TEST_F(EditorBundleTest, ViewAnswersOnItsThreeFacesWithOneCount) {
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);

    void* timer = nullptr;
    void* events = nullptr;
    void* again = nullptr;
    ASSERT_EQ(view->queryInterface(iid::kITimerHandler, &timer), kResultOk);
    ASSERT_EQ(view->queryInterface(iid::kIEventHandler, &events), kResultOk);
    EXPECT_NE(timer, static_cast<void*>(view));
    EXPECT_NE(events, timer);
    // Asking a secondary face for the view must lead back to the very same pointer. This query
    // also takes a reference.
    ASSERT_EQ(static_cast<Linux::ITimerHandler*>(timer)->queryInterface(iid::kIPlugView, &again), kResultOk);
    EXPECT_EQ(again, static_cast<void*>(view));
    // One from createView plus three queries makes 4, so this call gives 5. Releasing through the
    // other faces then counts the same number down.
    EXPECT_EQ(view->addRef(), 5u);
    EXPECT_EQ(static_cast<Linux::IEventHandler*>(events)->release(), 4u);
    EXPECT_EQ(static_cast<Linux::ITimerHandler*>(timer)->release(), 3u);
    EXPECT_EQ(view->release(), 2u);
    EXPECT_EQ(view->release(), 1u);

    EXPECT_EQ(view->isPlatformTypeSupported(kHostWindowType), kResultTrue);
    for (const char* other : {"HWND", "X11EmbedWindowID", "NSView", "hwnd"}) {
        // Skips the name this build does support, so one list serves each platform.
        if (std::string(other) == kHostWindowType) continue;
        EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
    }
    int parent = 0;
    EXPECT_EQ(view->attached(&parent, "NSView"), kResultFalse);
    ViewRect size{};
    // The size is available although the view was never attached.
    EXPECT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.right - size.left, 1024);
    EXPECT_EQ(size.bottom - size.top, 680);
    EXPECT_EQ(view->release(), 0u);
}

TEST_F(EditorBundleTest, ViewKeepsTheControllerAliveUntilItGoes) {
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    controller->terminate();
    // Set again after terminate so that the controller holds a reference to the handler: a count
    // of 2 shows the controller still exists, and 1 that it is gone.
    controller->setComponentHandler(&handler);
    EXPECT_EQ(controller->release(), 1u);  // the view's reference remains
    // Keeps TearDown from touching a controller that now lives only through the view.
    controller = nullptr;
    EXPECT_EQ(handler.refs.load(), 2);
    EXPECT_EQ(view->release(), 0u);
    EXPECT_EQ(handler.refs.load(), 1);  // the controller went with the view
}

}  // namespace
}  // namespace plomir::test
