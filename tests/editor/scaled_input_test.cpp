// Pointer input at every size lands where it would at 1x: the view maps the
// window's pixels back into the 1024 x 680 layout before anything is hit.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "editor/interaction.h"
#include "params/param_table.h"
#include "tests/editor/editor_host.h"

namespace plomir::test {
namespace {

using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::ViewRect;

struct Input {
    char kind;  // 'd' down, 'D' double-click down, 'm' move, 'M' move with shift, 'u' up, 'w' wheel
    int32_t x, y;  // layout pixels
    double steps;
};

// The first window pixel of layout pixel x, at a window size of windowSize
// for layoutSize layout pixels.
int32_t firstWindowPixel(int32_t x, int32_t layoutSize, int32_t windowSize) {
    const int64_t scaled = static_cast<int64_t>(x) * windowSize;
    const int64_t quotient = scaled / layoutSize;
    return static_cast<int32_t>(scaled % layoutSize > 0 ? quotient + 1 : quotient);
}

struct Outcome {
    std::vector<Call> calls;
    std::vector<double> values;
    int32_t lastMouseX, lastMouseY;
};

// A fresh editor at one content scale, fed a script of layout points.
Outcome runAt(float factor, const std::vector<Input>& script) {
    RecordingHandler handler{false};
    MaterialController* controller = createMaterialController();
    controller->setComponentHandler(&handler);
    auto* view = static_cast<MaterialView*>(createMaterialView(controller));
    int parent = 0;
    EXPECT_EQ(view->attached(&parent, kHostWindowType), kResultOk);
    EXPECT_EQ(view->setContentScaleFactor(factor), kResultTrue);
    EditorCallbacks* window = fakePlatform.lastCallbacks;
    const int32_t width = view->canvas.width;
    const int32_t height = view->canvas.height;
    for (const Input& in : script) {
        const int32_t x = firstWindowPixel(in.x, kEditorWidth, width);
        const int32_t y = firstWindowPixel(in.y, kEditorHeight, height);
        switch (in.kind) {
            case 'd': window->mouseDown(x, y, false, false); break;
            case 'D': window->mouseDown(x, y, false, true); break;
            case 'm': window->mouseMove(x, y, false); break;
            case 'M': window->mouseMove(x, y, true); break;
            case 'u': window->mouseUp(x, y); break;
            default: window->mouseWheel(x, y, in.steps); break;
        }
    }
    Outcome out{handler.calls, std::vector<double>(controller->values, controller->values + kParamCount),
                view->lastMouseX, view->lastMouseY};
    view->release();
    controller->setComponentHandler(nullptr);
    controller->release();
    return out;
}

TEST(ScaledInputTest, EveryControlIsReachedAtOneAndAHalfAndTwiceTheSize) {
    const std::vector<Input> script = {
        {'d', 377, 41, 0}, {'u', 377, 41, 0},      // the previous arrow's top-left pixel
        {'d', 376, 60, 0}, {'u', 376, 60, 0},      // just left of it: nothing
        {'d', 805, 87, 0}, {'u', 805, 87, 0},      // the next arrow's bottom-right pixel
        {'d', 500, 60, 0}, {'u', 500, 60, 0},      // the name opens the list
        {'d', 500, 103 + 36 * 5, 0}, {'u', 500, 103 + 36 * 5, 0},  // the top pixel of the sixth row
        {'d', 40, 620, 0}, {'u', 40, 620, 0},      // HOLD SHAPE
        {'d', 200, 630, 0}, {'u', 200, 630, 0},    // REPAIR
        {'d', 900, 630, 0}, {'u', 900, 630, 0},    // BYPASS
        {'d', 339, 295, 0}, {'m', 100, 200, 0}, {'m', -30, 500, 0}, {'m', 600, 181, 0}, {'u', 600, 181, 0},
        {'d', 400, 640, 0}, {'m', 512, 640, 0}, {'u', 512, 640, 0},  // Mix
        {'d', 700, 640, 0}, {'m', 611, 655, 0}, {'u', 611, 655, 0},  // Output
        {'d', 751, 199, 0}, {'m', 751, 149, 0}, {'M', 751, 120, 0}, {'u', 751, 120, 0},  // Hardness
        {'d', 929, 199, 0}, {'u', 929, 199, 0}, {'D', 929, 199, 0}, {'u', 929, 199, 0},  // Viscosity to default
        {'w', 574, 509, 1.0}, {'w', 400, 610, -1.0}, {'w', 339, 295, 1.0},
        {'d', 326, 509, 0}, {'m', 326, 759, 0}, {'u', 326, 759, 0},  // Motion, 250 down: to its end
        {'m', 860, 60, 0},
    };
    const Outcome unit = runAt(1.0f, script);
    ASSERT_GT(unit.calls.size(), 40u);
    for (float factor : {1.5f, 2.0f, 1.1f, 3.3f}) {
        SCOPED_TRACE(factor);
        const Outcome scaled = runAt(factor, script);
        EXPECT_EQ(scaled.calls, unit.calls);
        EXPECT_EQ(scaled.values, unit.values);
        EXPECT_EQ(scaled.lastMouseX, 860);
        EXPECT_EQ(scaled.lastMouseY, 60);
    }
}

class ScaledEditorTest : public EditorFixture {};

// Drag distances are layout pixels: 100 window pixels at 2x move a knob as
// far as 50 do at 1x, so the whole range takes 500 window pixels.
TEST_F(ScaledEditorTest, AKnobTakesTwiceTheWindowPixelsAtTwiceTheSize) {
    ASSERT_EQ(view->setContentScaleFactor(2.0f), kResultTrue);
    const double start = value(kParamHardness);
    window->mouseDown(1502, 398, false, false);
    window->mouseMove(1502, 298, false);
    EXPECT_EQ(value(kParamHardness), start + 50 * kKnobDragScale);
    window->mouseUp(1502, 298);

    // Body Tune from 0 to 1: 250 layout pixels, 500 window pixels.
    ASSERT_EQ(controller->setParamNormalized(kParamBodyTune, 0.0), kResultOk);
    window->mouseDown(156, 1018, false, false);
    window->mouseMove(156, 520, false);
    EXPECT_LT(value(kParamBodyTune), 1.0);
    window->mouseMove(156, 518, false);
    EXPECT_EQ(value(kParamBodyTune), 1.0);
    window->mouseUp(156, 518);
}

// A size change in the middle of a knob drag, with the timer running: the
// drag goes on in layout pixels, and every frame shown is the current block
// at the current size.
TEST_F(ScaledEditorTest, ADragHeldAcrossResizesKeepsItsLayoutDistances) {
    const double start = value(kParamHardness);
    window->mouseDown(751, 199, false, false);
    window->mouseMove(751, 179, false);
    view->onTimer();
    const std::vector<ViewRect> sizes = {{0, 0, 2048, 1360}, {0, 0, 1536, 1020}, {0, 0, 4096, 2720}, {0, 0, 1024, 680}};
    int32_t travel = 20;
    for (ViewRect size : sizes) {
        ASSERT_EQ(view->onSize(&size), kResultOk);
        EXPECT_EQ(fakePlatform.lastPixels, view->canvas.pixels);
        EXPECT_EQ(fakePlatform.lastPresentWidth, size.right);
        view->onTimer();
        travel += 10;
        const int32_t y = firstWindowPixel(199 - travel, kEditorHeight, size.bottom);
        window->mouseMove(firstWindowPixel(751, kEditorWidth, size.right), y, false);
        view->onTimer();
        EXPECT_EQ(value(kParamHardness), start + travel * kKnobDragScale);
        EXPECT_EQ(fakePlatform.lastPixels, view->canvas.pixels);
        EXPECT_EQ(fakePlatform.lastPresentWidth, size.right);
        EXPECT_EQ(fakePlatform.lastPresentHeight, size.bottom);
        EXPECT_EQ(view->dragTarget, 0);
    }
    window->mouseUp(751, 199 - travel);
    EXPECT_EQ(handler.calls.front(), begin(kParamHardness));
    EXPECT_EQ(handler.calls.back(), end(kParamHardness));
    EXPECT_EQ(view->dragTarget, kDragNone);
}

}  // namespace
}  // namespace plomir::test
