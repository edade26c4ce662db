// The editor's size calls as a host makes them through the bundle's factory,
// before the view has a window: the size it opens at, the sizes it takes and
// refuses, and the content scale.

#include <cstdint>
#include <ostream>

#include "module/class_ids.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/module/loaded_module.h"

namespace Steinberg {
// Found by argument lookup, so they live beside the structure.
inline bool operator==(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const ViewRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace Steinberg

namespace plomir::test {
namespace {

using namespace Steinberg;

class ViewSizeCallsTest : public LoadedModule {
protected:
    void SetUp() override {
        LoadedModule::SetUp();
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(kControllerClassId, Vst::IEditController_iid, &out), kResultOk);
        controller = static_cast<Vst::IEditController*>(out);
        ASSERT_EQ(controller->initialize(nullptr), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override {
        if (view) {
            EXPECT_EQ(view->release(), 0u);
        }
        if (controller) {
            controller->terminate();
            EXPECT_EQ(controller->release(), 0u);
        }
        LoadedModule::TearDown();
    }

    ViewRect sizeOf(IPlugView& of) {
        ViewRect rect{7, 7, 7, 7};
        EXPECT_EQ(of.getSize(&rect), kResultOk);
        return rect;
    }

    Vst::IEditController* controller = nullptr;
    IPlugView* view = nullptr;
};

TEST_F(ViewSizeCallsTest, SizesTakenAndRefused) {
    EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, 1024, 680}));
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->canResize(), kResultTrue);

    // The constraint keeps the origin and gives the nearest editor size, and
    // onSize takes whatever the constraint gives.
    struct Constrained {
        ViewRect in, out;
    };
    const Constrained constrained[] = {
        {{0, 0, 1024, 680}, {0, 0, 1024, 680}},
        {{10, 20, 300, 300}, {10, 20, 1034, 700}},
        {{0, 0, 5000, 5000}, {0, 0, 4096, 2720}},
        {{0, 0, 2048, 680}, {0, 0, 1735, 1152}},
        {{50, 60, 2049, 1360}, {50, 60, 2036, 1379}},
    };
    for (const Constrained& c : constrained) {
        ViewRect rect = c.in;
        EXPECT_EQ(view->checkSizeConstraint(&rect), kResultOk) << c.in;
        EXPECT_EQ(rect, c.out) << c.in;
        EXPECT_EQ(view->onSize(&rect), kResultOk) << rect;
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, c.out.right - c.out.left, c.out.bottom - c.out.top}));
    }
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);

    // A size that is no editor size is refused and changes nothing.
    struct Offered {
        ViewRect rect;
        tresult result;
        int32 width, height;  // getSize afterwards
    };
    const Offered offered[] = {
        {{100, 50, 1636, 1070}, kResultOk, 1536, 1020},
        {{0, 0, 800, 600}, kResultFalse, 1536, 1020},
        {{0, 0, 2048, 1361}, kResultFalse, 1536, 1020},
        {{-4096, -2720, 0, 0}, kResultOk, 4096, 2720},
        {{0, 0, 4097, 2721}, kResultFalse, 4096, 2720},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, kResultFalse, 4096, 2720},
        {{0, 0, 1024, 680}, kResultOk, 1024, 680},
    };
    for (Offered o : offered) {
        EXPECT_EQ(view->onSize(&o.rect), o.result) << o.rect;
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, o.width, o.height})) << o.rect;
    }
    EXPECT_EQ(view->onSize(nullptr), kResultFalse);
    EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, 1024, 680}));
}

// A host's content scale sets the size, and the controller's next view opens
// at the last one the host gave.
TEST_F(ViewSizeCallsTest, ContentScaleSetsTheSize) {
    void* out = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport_iid, &out), kResultOk);
    auto* scaling = static_cast<IPlugViewContentScaleSupport*>(out);
    struct Case {
        float factor;
        tresult result;
        int32 width, height;
    };
    const Case cases[] = {
        {2.0f, kResultTrue, 2048, 1360}, {0.5f, kResultFalse, 2048, 1360}, {4.01f, kResultFalse, 2048, 1360},
        {1.5f, kResultTrue, 1536, 1020},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaling->setContentScaleFactor(c.factor), c.result) << c.factor;
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, c.width, c.height})) << c.factor;
    }
    EXPECT_EQ(scaling->release(), 1u);

    IPlugView* next = controller->createView("editor");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(sizeOf(*next), (ViewRect{0, 0, 1536, 1020}));
    EXPECT_EQ(next->release(), 0u);
}

}  // namespace
}  // namespace plomir::test
