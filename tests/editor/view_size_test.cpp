#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "editor/draw/scaled_frame.h"
#include "editor/interaction.h"
#include "params/param_table.h"
#include "tests/editor/editor_host.h"

// Found by argument lookup, so they live beside the structure.
namespace Steinberg {
bool operator==(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& out, const ViewRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace Steinberg

namespace plomir::test {
namespace {

using Steinberg::kInvalidArgument;
using Steinberg::kOutOfMemory;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::ViewRect;

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

ViewRect sizeOf(MaterialView& view) {
    ViewRect rect{7, 7, 7, 7};
    EXPECT_EQ(view.getSize(&rect), kResultOk);
    return rect;
}

// A host's plug frame that answers resizeView in one of the ways hosts do.
class ResizingFrame : public CountingFrame {
public:
    enum class Answer { kCallsOnSize, kAcceptsOnly, kRefuses, kInsists };
    Answer answer = Answer::kCallsOnSize;
    std::vector<ViewRect> asked;
    ViewRect insisted{};  // what a host that insists passes to onSize

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* rect) override {
        asked.push_back(*rect);
        if (answer == Answer::kRefuses) return kResultFalse;
        if (answer == Answer::kCallsOnSize) {
            EXPECT_EQ(view->onSize(rect), kResultOk);
        }
        if (answer == Answer::kInsists) view->onSize(&insisted);
        return kResultTrue;
    }
};

class ViewSizeTest : public EditorFixture {};

TEST_F(ViewSizeTest, ConstraintGivesTheNearestEditorSizeAtTheSameOrigin) {
    EXPECT_EQ(view->canResize(), kResultTrue);
    struct Case {
        ViewRect in, out;
    };
    const Case cases[] = {
        {{0, 0, 1024, 680}, {0, 0, 1024, 680}},
        {{10, 20, 300, 300}, {10, 20, 1034, 700}},  // below 1x
        {{-5, -6, 0, 0}, {-5, -6, 1019, 674}},
        {{100, 100, 0, 0}, {100, 100, 1124, 780}},  // negative width and height
        {{0, 0, 1536, 1020}, {0, 0, 1536, 1020}},
        {{0, 0, 1126, 748}, {0, 0, 1126, 748}},  // 1.1x
        {{0, 0, 2048, 1360}, {0, 0, 2048, 1360}},
        {{0, 0, 4096, 2720}, {0, 0, 4096, 2720}},
        {{0, 0, 5000, 5000}, {0, 0, 4096, 2720}},  // beyond 4x
        {{0, 0, 2048, 680}, {0, 0, 1735, 1152}},   // too wide: the least-squares scale
        {{0, 0, 1024, 1360}, {0, 0, 1337, 888}},   // too tall
        {{50, 60, 2049, 1360}, {50, 60, 2036, 1379}},
        {{kMin, kMin, kMax, kMax}, {kMin, kMin, kMin + 4096, kMin + 2720}},
        {{kMax, kMax, 0, 0}, {kMax - 1024, kMax - 680, kMax, kMax}},
        {{kMax - 647, 0, kMax, 2720}, {kMax - 1702, 0, kMax, 1131}},
        {{0, kMax - 100, 4096, kMax}, {0, kMax - 1918, 2889, kMax}},  // too wide, moved up
    };
    for (const Case& c : cases) {
        ViewRect rect = c.in;
        EXPECT_EQ(view->checkSizeConstraint(&rect), kResultOk) << c.in;
        EXPECT_EQ(rect, c.out) << c.in;
        // Whatever the constraint gives, onSize takes.
        EXPECT_EQ(view->onSize(&rect), kResultOk) << rect;
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, c.out.right - c.out.left, c.out.bottom - c.out.top}));
    }
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kInvalidArgument);
}

TEST_F(ViewSizeTest, OnSizeTakesEditorSizesOnlyAndRefusalsChangeNothing) {
    struct Case {
        ViewRect rect;
        tresult result;
        int32_t width, height;  // the size afterwards
    };
    const Case cases[] = {
        {{100, 50, 1636, 1070}, kResultOk, 1536, 1020},
        {{0, 0, 800, 600}, kResultFalse, 1536, 1020},
        {{0, 0, 2048, 1361}, kResultFalse, 1536, 1020},
        {{0, 0, 2048, 1360}, kResultOk, 2048, 1360},
        {{0, 0, 4097, 2721}, kResultFalse, 2048, 1360},
        {{0, 0, 1024, 681}, kResultFalse, 2048, 1360},
        {{0, 0, 0, 0}, kResultFalse, 2048, 1360},
        {{kMin, kMin, kMax, kMax}, kResultFalse, 2048, 1360},
        {{kMax, 0, kMin + 1023, 680}, kResultFalse, 2048, 1360},
        {{-4096, -2720, 0, 0}, kResultOk, 4096, 2720},
        {{0, 0, 1280, 850}, kResultOk, 1280, 850},
        {{0, 0, 1024, 680}, kResultOk, 1024, 680},
    };
    for (Case c : cases) {
        const uint32_t* pixels = view->canvas.pixels;
        EXPECT_EQ(view->onSize(&c.rect), c.result) << c.rect;
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, c.width, c.height})) << c.rect;
        EXPECT_EQ(view->canvas.width, c.width);
        EXPECT_EQ(view->canvas.height, c.height);
        EXPECT_EQ(fakePlatform.windowWidth, c.width);
        EXPECT_EQ(fakePlatform.windowHeight, c.height);
        if (c.result != kResultOk) {
            EXPECT_EQ(view->canvas.pixels, pixels);
        }
    }
    EXPECT_EQ(view->onSize(nullptr), kResultFalse);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
}

// The pixel blocks and the window change with the size and at no other time;
// each change shows the frame at once, at the new size.
TEST_F(ViewSizeTest, BlocksAreReplacedOnlyWhenTheSizeChanges) {
    const uint32_t* pixels = view->canvas.pixels;
    ViewRect same{0, 0, 1024, 680};
    EXPECT_EQ(view->onSize(&same), kResultOk);
    EXPECT_EQ(view->canvas.pixels, pixels);
    EXPECT_EQ(fakePlatform.resized, 0);

    const int32_t presented = fakePlatform.presented;
    ViewRect doubled{0, 0, 2048, 1360};
    ASSERT_EQ(view->onSize(&doubled), kResultOk);
    EXPECT_NE(view->canvas.pixels, pixels);
    EXPECT_EQ(fakePlatform.resized, 1);
    EXPECT_EQ(fakePlatform.presented, presented + 1);
    EXPECT_EQ(fakePlatform.lastPixels, view->canvas.pixels);
    EXPECT_EQ(fakePlatform.lastPresentWidth, 2048);
    EXPECT_EQ(fakePlatform.lastPresentHeight, 1360);
    EXPECT_EQ(view->scratch != nullptr, scaledFrameScratchPixels(2048, 1360) > 0);

    // Frames at this size reuse the blocks.
    pixels = view->canvas.pixels;
    const uint32_t* scratch = view->scratch;
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(controller->setParamNormalized(kParamMix, 0.1 * i), kResultOk);
        view->onTimer();
    }
    window->paint();
    EXPECT_EQ(view->canvas.pixels, pixels);
    EXPECT_EQ(view->scratch, scratch);
    EXPECT_EQ(fakePlatform.resized, 1);

    // A window that cannot take the size leaves everything as it was.
    fakePlatform.failNextResize = true;
    ViewRect tripled{0, 0, 3072, 2040};
    EXPECT_EQ(view->onSize(&tripled), kOutOfMemory);
    EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, 2048, 1360}));
    EXPECT_EQ(view->canvas.pixels, pixels);
    EXPECT_EQ(view->scratch, scratch);
}

TEST_F(ViewSizeTest, ContentScaleFactorsFromOneToFour) {
    struct Case {
        float factor;
        tresult result;
        int32_t width, height;  // the size afterwards
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.5f, kResultTrue, 1536, 1020},  {0.5f, kResultFalse, 1536, 1020},  {2.0f, kResultTrue, 2048, 1360},
        {4.01f, kResultFalse, 2048, 1360}, {nan, kResultFalse, 2048, 1360},  {1.1f, kResultTrue, 1126, 748},
        {inf, kResultFalse, 1126, 748}, {0.0f, kResultFalse, 1126, 748}, {-2.0f, kResultFalse, 1126, 748},
        {0.999f, kResultFalse, 1126, 748}, {4.0f, kResultTrue, 4096, 2720},   {1.25f, kResultTrue, 1280, 850},
        {1.0f, kResultTrue, 1024, 680},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->setContentScaleFactor(c.factor), c.result) << c.factor;
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, c.width, c.height})) << c.factor;
        EXPECT_EQ(fakePlatform.windowWidth, c.width) << c.factor;
    }
    // Without a window the size waits for the next attach.
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(view->setContentScaleFactor(3.0f), kResultTrue);
    EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, 3072, 2040}));
    ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), kResultOk);
    EXPECT_EQ(fakePlatform.lastWidth, 3072);
    EXPECT_EQ(fakePlatform.lastHeight, 2040);
    EXPECT_EQ(fakePlatform.lastPresentWidth, 3072);
}

TEST_F(ViewSizeTest, AttachedToAFrameTheViewAsksTheHostAndFollowsItsAnswer) {
    struct Case {
        const char* name;
        ResizingFrame::Answer answer;
        tresult result;
        int32_t width, height;
    };
    const Case cases[] = {
        {"host calls onSize", ResizingFrame::Answer::kCallsOnSize, kResultTrue, 2048, 1360},
        {"host accepts only", ResizingFrame::Answer::kAcceptsOnly, kResultTrue, 2048, 1360},
        {"host refuses", ResizingFrame::Answer::kRefuses, kResultFalse, 1024, 680},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRect unit{0, 0, 1024, 680};
        ASSERT_EQ(view->onSize(&unit), kResultOk);
        controller->editorScale = 0.0f;
        fakePlatform.resized = 0;
        ResizingFrame frame;
        frame.answer = c.answer;
        ASSERT_EQ(view->setFrame(&frame), kResultOk);
        EXPECT_EQ(view->setContentScaleFactor(2.0f), c.result);
        EXPECT_EQ(frame.asked, (std::vector<ViewRect>{{0, 0, 2048, 1360}}));
        EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, c.width, c.height}));
        // Resized once, whoever called onSize.
        EXPECT_EQ(fakePlatform.resized, c.result == kResultTrue ? 1 : 0);
        EXPECT_EQ(fakePlatform.windowWidth, c.width);
        EXPECT_EQ(controller->editorScale, c.result == kResultTrue ? 2.0f : 0.0f);
        // The size it has already is not asked for again.
        frame.asked.clear();
        if (c.result == kResultTrue) {
            EXPECT_EQ(view->setContentScaleFactor(2.0f), kResultTrue);
            EXPECT_TRUE(frame.asked.empty());
        }
        ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    }
}

// A host that sizes its window to what the user dragged and calls onSize
// with it (Ardour 7 does, without checkSizeConstraint) is refused, and asked
// at the next tick for the nearest editor size, once per refused size.
TEST_F(ViewSizeTest, AHostImposedSizeIsRefusedAndTheNextTickAsksForTheNearest) {
    ViewRect odd{0, 0, 1600, 1266};
    EXPECT_EQ(view->onSize(&odd), kResultFalse);
    view->onTimer();  // no frame to ask: nothing happens
    EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, 1024, 680}));

    ResizingFrame frame;
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ViewRect nearest = odd;
    ASSERT_EQ(view->checkSizeConstraint(&nearest), kResultOk);
    struct Step {
        ViewRect imposed;
        std::vector<ViewRect> asked;  // at the tick after it
    };
    const Step steps[] = {
        {{0, 0, 1010, 680}, {{0, 0, 1024, 680}}},  // the view's own size: the host's window is not
        {odd, {nearest}},
        {odd, {nearest}},  // dragged there again
    };
    for (Step step : steps) {
        EXPECT_EQ(view->onSize(&step.imposed), kResultFalse);
        EXPECT_TRUE(frame.asked.empty());
        view->onTimer();
        window->tick();
        EXPECT_EQ(frame.asked, step.asked) << step.imposed;
        if (!step.asked.empty()) {
            const ViewRect& want = step.asked.front();
            EXPECT_EQ(sizeOf(*view), (ViewRect{0, 0, want.right, want.bottom}));
        }
        frame.asked.clear();
    }

    // A host that answers with the size it imposed is asked once, not at every tick.
    frame.answer = ResizingFrame::Answer::kInsists;
    frame.insisted = ViewRect{0, 0, 1300, 1300};
    EXPECT_EQ(view->onSize(&frame.insisted), kResultFalse);
    for (int32_t i = 0; i < 3; ++i) view->onTimer();
    EXPECT_EQ(frame.asked.size(), 1u);
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
}

// The host's last content scale for this controller is where its next
// editor starts; a refused factor leaves it alone.
TEST_F(ViewSizeTest, ANewViewStartsAtTheControllersLastContentScale) {
    ASSERT_EQ(view->setContentScaleFactor(1.5f), kResultTrue);
    EXPECT_EQ(view->setContentScaleFactor(8.0f), kResultFalse);
    auto* second = static_cast<MaterialView*>(createMaterialView(controller));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(sizeOf(*second), (ViewRect{0, 0, 1536, 1020}));
    int otherParent = 0;
    ASSERT_EQ(second->attached(&otherParent, kHostWindowType), kResultOk);
    EXPECT_EQ(fakePlatform.lastWidth, 1536);
    EXPECT_EQ(fakePlatform.lastHeight, 1020);
    EXPECT_EQ(second->release(), 0u);
}

// The timer pushes a frame only when it differs from the shown one, and what
// it pushes is always the frame a full redraw gives.
TEST_F(ViewSizeTest, PushedFramesEqualAFullRedrawAtEverySize) {
    for (float factor : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(factor);
        ASSERT_EQ(view->setContentScaleFactor(factor), kResultTrue);
        const int32_t presented = fakePlatform.presented;
        for (int32_t i = 0; i < 3; ++i) view->onTimer();
        EXPECT_EQ(fakePlatform.presented, presented);

        const int32_t width = view->canvas.width;
        const int32_t height = view->canvas.height;
        const auto expectFullRedraw = [&] {
            std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
            std::vector<uint32_t> scratch(static_cast<size_t>(scaledFrameScratchPixels(width, height)));
            Canvas canvas{pixels.data(), width, height};
            const EditorViewState state{controller->values, view->listOpen, view->dragTarget, view->lastMouseX,
                                        view->lastMouseY};
            renderEditorScaled(canvas, scratch.data(), state);
            ASSERT_EQ(fakePlatform.lastPixels, view->canvas.pixels);
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), view->canvas.pixels));
        };
        EXPECT_EQ(controller->setParamNormalized(kParamHardness, 0.25 + 0.1 * factor), kResultOk);
        view->onTimer();
        EXPECT_EQ(fakePlatform.presented, presented + 1);
        expectFullRedraw();
        // The pointer over RANDOM lights it: the mouse is part of the frame.
        window->mouseMove(static_cast<int32_t>(std::ceil(850 * factor)), static_cast<int32_t>(60 * factor), false);
        view->onTimer();
        EXPECT_EQ(fakePlatform.presented, presented + 2);
        EXPECT_EQ(view->lastMouseX, 850);
        expectFullRedraw();
        view->onTimer();
        EXPECT_EQ(fakePlatform.presented, presented + 2);
        window->mouseMove(0, 0, false);
    }
}

}  // namespace
}  // namespace plomir::test
