// The editor of the real bundle at other sizes, in the X11 test host: the
// host's content scale and its own resizes reach the window, its buffer and
// the pointer mapping, also while a drag is held and the timer runs.

#include <cstdint>
#include <vector>

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "tests/editor/platform/x11_editor_host.h"

namespace plomir::test {
namespace {

// The first window pixel of layout pixel p at a window size of size.
int32_t windowPixel(int32_t p, int32_t layoutSize, int32_t size) {
    const int64_t scaled = static_cast<int64_t>(p) * size;
    return static_cast<int32_t>((scaled + layoutSize - 1) / layoutSize);
}

class X11EditorResizeTest : public X11EditorHostTest {
protected:
    std::vector<ViewRect> asked;

    // A host that grows its own window and then calls onSize, as hosts do
    // in answer to resizeView.
    void SetUp() override {
        X11EditorHostTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        host.onResizeView = [this](IPlugView* v, ViewRect* rect) {
            asked.push_back(*rect);
            return hostResize(v, *rect) ? kResultTrue : kResultFalse;
        };
    }

    bool hostResize(IPlugView* v, ViewRect rect) {
        XResizeWindow(test.display, parent, static_cast<unsigned>(rect.right - rect.left),
                      static_cast<unsigned>(rect.bottom - rect.top));
        XSync(test.display, False);
        if (v->onSize(&rect) != kResultOk) return false;
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
        return true;
    }

    // The user drags the host window's corner: the host constrains the size
    // and resizes.
    void userResizes(int32_t w, int32_t h) {
        ViewRect rect{0, 0, w, h};
        ASSERT_EQ(view->checkSizeConstraint(&rect), kResultOk);
        ASSERT_TRUE(hostResize(view, rect));
    }

    void moveToLayout(int32_t x, int32_t y) {
        moveTo(windowPixel(x, kWidth, width), windowPixel(y, kHeight, height));
    }

    void expectWindowSize(int32_t w, int32_t h) {
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(test.display, child(), &attributes));
        EXPECT_EQ(attributes.width, w);
        EXPECT_EQ(attributes.height, h);
        ViewRect size{};
        ASSERT_EQ(view->getSize(&size), kResultOk);
        EXPECT_EQ(size.right, w);
        EXPECT_EQ(size.bottom, h);
    }

    IPlugViewContentScaleSupport* scaleFace() {
        void* face = nullptr;
        EXPECT_EQ(view->queryInterface(iid::kIPlugViewContentScaleSupport, &face), kResultOk);
        return static_cast<IPlugViewContentScaleSupport*>(face);
    }
};

TEST_F(X11EditorResizeTest, ContentScaleResizesTheHostWindowTheEditorAndItsInput) {
    attach();
    host.runFor(50);
    IPlugViewContentScaleSupport* scale = scaleFace();
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->setContentScaleFactor(2.0f), kResultTrue);
    EXPECT_EQ(asked.size(), 1u);
    expectWindowSize(2048, 1360);
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);

    // Hardness, 100 window pixels up: 50 layout pixels.
    const double start = value(kParamHardness);
    moveToLayout(751, 199);
    click(1, true);
    moveToLayout(751, 149);
    click(1, false);
    const double end = start + 50 * 0.004;
    EXPECT_EQ(takeEdits(3),
              (std::vector<Edit>{beginEdit(kParamHardness), performEdit(kParamHardness, end), endEdit(kParamHardness)}));
    // The pointer over RANDOM lights it at this size too.
    moveToLayout(850, 60);
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);

    ASSERT_EQ(scale->setContentScaleFactor(1.5f), kResultTrue);
    expectWindowSize(1536, 1020);
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);
    scale->release();
}

// Resizes while the button is held on a knob and on the gesture field, with
// the run loop's timer repainting between them.
TEST_F(X11EditorResizeTest, ResizesDuringADragKeepItAndShowWholeFrames) {
    attach();
    host.runFor(50);
    const double start = value(kParamHardness);
    moveToLayout(751, 199);
    click(1, true);
    moveToLayout(751, 179);
    userResizes(2000, 1330);
    EXPECT_NEAR(width, 2000, 2);
    expectWindowSize(width, height);
    host.runFor(100);
    moveToLayout(751, 149);
    userResizes(1536, 1020);
    host.runFor(100);
    moveToLayout(751, 139);
    click(1, false);
    EXPECT_EQ(takeEdits(5), (std::vector<Edit>{beginEdit(kParamHardness), performEdit(kParamHardness, start + 20 * 0.004),
                                                performEdit(kParamHardness, start + 50 * 0.004),
                                                performEdit(kParamHardness, start + 60 * 0.004),
                                                endEdit(kParamHardness)}));
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);

    moveToLayout(339, 295);
    click(1, true);
    userResizes(kWidth, kHeight);
    host.runFor(100);
    moveToLayout(486, 226);
    click(1, false);
    const double bend = (486.0 - 45.0) / 588.0;
    const double force = (226.0 - 180.0) / -230.0 + 1.0;
    EXPECT_EQ(takeEdits(8), (std::vector<Edit>{beginEdit(kParamBend), beginEdit(kParamForce),
                                                performEdit(kParamBend, 0.5), performEdit(kParamForce, 0.5),
                                                performEdit(kParamBend, bend), performEdit(kParamForce, force),
                                                endEdit(kParamBend), endEdit(kParamForce)}));
    expectWindowSize(kWidth, kHeight);
    EXPECT_EQ(windowMismatches(expectedFrame()), 0);
}

}  // namespace
}  // namespace plomir::test
