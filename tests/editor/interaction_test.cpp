/*
 * Drives the editor through its window callbacks with mouse and wheel events at fixed pixel
 * positions, then compares the results: the ordered calls the component handler received, the
 * normalized values the controller holds, and view state such as the drag target and the open
 * list. An edit runs as begin, zero or more performs, then end, and much of the checking is about
 * that bracket staying well formed. The handler's log keeps growing during a test, so a test with
 * several phases clears it before the phase it compares. Moving a control in the layout means
 * changing the coordinates here as well.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "editor/draw/knob.h"
#include "editor/interaction.h"
#include "editor/preset_actions.h"
#include "params/param_table.h"
#include "tests/editor/editor_host.h"

namespace plomir::test {
namespace {

using Calls = std::vector<Call>;

// The expected drag and wheel results start from this number and are compared with EXPECT_EQ,
// which is exact for doubles, so they are written as the same kind of sum the editor computes
// instead of as rounded decimals.
constexpr double kDefaultFracture = 0.47;  // preset 0, the default of every parameter

class InteractionTest : public EditorFixture {
protected:
    void click(int32_t x, int32_t y, bool shift = false) {
        window->mouseDown(x, y, shift, false);
        window->mouseUp(x, y);
    }
    // The first press is an ordinary one, and just the second carries the double-click flag, so a
    // control sees a full single click before it. On a knob that first click leaves an empty begin
    // and end pair in the log.
    void doubleClick(int32_t x, int32_t y) {
        window->mouseDown(x, y, false, false);
        window->mouseUp(x, y);
        window->mouseDown(x, y, false, true);
        window->mouseUp(x, y);
    }
    // Compares exactly, and over the whole editable range, so a recall that skipped one parameter
    // fails with that parameter's id.
    void expectPreset(int32_t k) {
        for (uint32_t id = 0; id < kEditableParamCount; ++id) {
            EXPECT_EQ(value(id), kMaterialPresets[k].values[id]) << "id " << id;
        }
    }
};

TEST_F(InteractionTest, GestureFieldPressSetsBendAndForceAtOnceAndReleaseEndsBoth) {
    window->mouseDown(339, 295, false, false);
    // Both edits open before either value is sent. The point is the middle of the field: (339 -
    // 45) / (633 - 45) = 0.5 for Bend, and (410 - 295) / (410 - 180) = 0.5 for Force, which grows
    // upwards.
    EXPECT_EQ(handler.calls, (Calls{begin(0), begin(1), perform(0, 0.5), perform(1, 0.5)}));
    EXPECT_EQ(value(kParamBend), 0.5);
    EXPECT_EQ(value(kParamForce), 0.5);

    handler.calls.clear();
    // The release is far outside the field and must add no perform: its position is not taken as a
    // new value.
    window->mouseUp(0, 0);
    EXPECT_EQ(handler.calls, (Calls{end(0), end(1)}));
    EXPECT_EQ(view->dragTarget, kDragNone);
}

TEST_F(InteractionTest, GestureFieldAndSlidersMapTheirEdgesAndClampWhileCaptured) {
    struct Case {
        int32_t downX, downY, moveX, moveY;
        uint32_t id;
        double atDown, atMove;
    };
    // A press sets the value from its position, so a case needs no reset after the one before. Mix
    // maps as (x - 311) / 234, which gives 89 / 234 at x = 400. The press at 833 lies beyond 826,
    // where Output already reads 1.0, and is still accepted. The wild move positions check that a
    // captured drag clamps to 0 and 1 instead of being lost outside the control.
    const Case cases[] = {
        {45, 409, 633, 180, kParamBend, 0.0, 1.0},
        {45, 180, 633, 410, kParamForce, 1.0, 0.0},
        {339, 295, -4000, 30000, kParamBend, 0.5, 0.0},
        {311, 640, 545, 640, kParamMix, 0.0, 1.0},
        {400, 640, 9000, -200, kParamMix, 89.0 / 234.0, 1.0},
        {589, 640, 826, 640, kParamOutput, 0.0, 1.0},
        {833, 655, -100, 640, kParamOutput, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        window->mouseDown(c.downX, c.downY, false, false);
        EXPECT_EQ(value(c.id), c.atDown) << c.downX << "," << c.downY;
        window->mouseMove(c.moveX, c.moveY, false);
        EXPECT_EQ(value(c.id), c.atMove) << c.moveX << "," << c.moveY;
        window->mouseUp(0, 0);
    }
}

TEST_F(InteractionTest, SliderDragIsOneBracketWithPerformsPerMove) {
    window->mouseDown(311, 640, false, false);
    window->mouseMove(545, 641, false);
    window->mouseUp(545, 641);
    // The press itself performs 0.0, unlike a knob press, which only begins the edit. The release
    // at the last move's position adds nothing but the end.
    EXPECT_EQ(handler.calls, (Calls{begin(13), perform(13, 0.0), perform(13, 1.0), end(13)}));
}

TEST_F(InteractionTest, KnobDragScalesWithDistanceFromWhereItBegan) {
    struct Case {
        const char* name;
        bool shift;
        int32_t toY;
        double expected;
    };
    // The value is the starting value plus the pixels moved up from y = 400 times the scale. Going
    // to 300 is 100 pixels, so 0.47 becomes 0.87, or 0.525 with shift. The two far cases run well
    // past the range and must clamp.
    const Case cases[] = {
        {"plain", false, 300, kDefaultFracture + 100 * kKnobDragScale},
        {"fine with shift", true, 300, kDefaultFracture + 100 * kKnobFineDragScale},
        {"far past the top", false, -3000, 1.0},
        {"far past the bottom", true, 30000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes straight into the controller's array to undo the previous case's drag without
        // sending an edit.
        controller->values[kParamFracture] = kDefaultFracture;
        handler.calls.clear();
        window->mouseDown(751, 400, c.shift, false);  // the Fracture knob's hit box
        // This is the knob's index, not its parameter id: knob 2 edits parameter 4.
        EXPECT_EQ(view->dragTarget, 2);
        window->mouseMove(751, 350, c.shift);
        window->mouseMove(751, c.toY, c.shift);
        EXPECT_EQ(value(kParamFracture), c.expected);
        window->mouseUp(751, c.toY);
        // One begin, two performs for the two moves, and one end, so index 2 below is the perform
        // of the final position.
        ASSERT_EQ(handler.calls.size(), 4u);
        EXPECT_EQ(handler.calls.front(), begin(kParamFracture));
        EXPECT_EQ(handler.calls[2], perform(kParamFracture, c.expected));
        EXPECT_EQ(handler.calls.back(), end(kParamFracture));
    }
    // The expected values above use the same constants as the editor and would follow any change
    // to them. These two lines pin the scales themselves: 100 pixels are worth 0.4, or 0.055 with
    // shift.
    EXPECT_NEAR(kDefaultFracture + 100 * kKnobDragScale - kDefaultFracture, 0.4, 1e-15);
    EXPECT_NEAR(kDefaultFracture + 100 * kKnobFineDragScale - kDefaultFracture, 0.055, 1e-15);
}

TEST_F(InteractionTest, ShiftDuringAKnobDragRescalesTheWholeDistance) {
    window->mouseDown(751, 400, false, false);
    window->mouseMove(751, 300, false);
    window->mouseMove(751, 300, true);
    window->mouseMove(751, 350, false);
    // Shift is applied to the full distance from the press, not from the point where it was
    // pressed. The second move stays at the same pixel, yet the value drops from 0.87 to 0.525;
    // without shift at 50 pixels it is 0.67. There is no end in the list because the button is
    // still down.
    EXPECT_EQ(handler.calls, (Calls{begin(4), perform(4, kDefaultFracture + 100 * kKnobDragScale),
                                    perform(4, kDefaultFracture + 100 * kKnobFineDragScale),
                                    perform(4, kDefaultFracture + 50 * kKnobDragScale)}));
}

TEST_F(InteractionTest, DoubleClickOnAKnobRestoresTheDefaultNotTheSelectedPreset) {
    // Selecting the second of eight presets through the controller also loads its values, so
    // Hardness is now 0.97 while its default is 0.72. That difference lets the test tell the two
    // possible targets apart.
    ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 1.0 / 7.0), Steinberg::kResultOk);
    ASSERT_EQ(value(kParamHardness), 0.97);
    doubleClick(751, 199);
    EXPECT_EQ(handler.calls, (Calls{begin(2), end(2), begin(2), perform(2, 0.72), end(2)}));
    EXPECT_EQ(value(kParamHardness), 0.72);
}

TEST_F(InteractionTest, SwitchButtonsToggleAsCompleteEdits) {
    doubleClick(900, 630);  // Bypass: both presses toggle
    EXPECT_EQ(handler.calls,
              (Calls{begin(17), perform(17, 1.0), end(17), begin(17), perform(17, 0.0), end(17)}));
    EXPECT_EQ(value(kParamBypass), 0.0);

    handler.calls.clear();
    click(100, 630);  // Hold Shape
    EXPECT_EQ(handler.calls, (Calls{begin(15), perform(15, 1.0), end(15)}));

    handler.calls.clear();
    // The drag target is set here just for the pressed look. No parameter stays open behind it, so
    // the complete edit appears once and the release leaves no second end.
    window->mouseDown(200, 630, false, false);  // Repair Now shows pressed while held
    EXPECT_EQ(view->dragTarget, kDragRepairButton);
    window->mouseUp(200, 630);
    EXPECT_EQ(handler.calls, (Calls{begin(16), perform(16, 1.0), end(16)}));
    EXPECT_EQ(view->dragTarget, kDragNone);
}

TEST_F(InteractionTest, PresetArrowsStepAndWrapAround) {
    struct Case {
        double presetValue;
        int32_t arrowX;
        int32_t recalled;
    };
    const Case cases[] = {
        {0.0, 400, 7},      // previous from LIQUID METAL gives SOFT CHROME
        {1.0, 780, 0},      // next from SOFT CHROME gives LIQUID METAL
        {3.0 / 7.0, 780, 4},
        {-5.0, 400, 7},     // an out-of-range value counts as its clamped value
    };
    for (const Case& c : cases) {
        // Storing the value directly moves the selection without loading that preset's values, and
        // it also lets an out-of-range number in. The arrow click then has to bring in the whole
        // material, which expectPreset confirms.
        controller->values[kParamMaterialPreset] = c.presetValue;
        click(c.arrowX, 60);
        expectPreset(c.recalled);
    }
}

TEST_F(InteractionTest, MaterialListPicksARowAndAnyOtherClickClosesIt) {
    const int32_t before = presents();
    click(500, 60);
    EXPECT_TRUE(view->listOpen);
    EXPECT_GT(presents(), before);

    // The pick happens on the press, before any release. With rows 36 pixels high from y = 103,
    // row 7 covers 355 to 390, so this is its last pixel line.
    window->mouseDown(500, 390, false, false);
    EXPECT_FALSE(view->listOpen);
    expectPreset(7);
    window->mouseUp(500, 390);

    click(500, 60);
    handler.calls.clear();
    const int32_t closedBefore = presents();
    window->mouseDown(10, 10, false, false);
    EXPECT_FALSE(view->listOpen);
    EXPECT_EQ(presents(), closedBefore);  // closed without an immediate redraw
    EXPECT_TRUE(handler.calls.empty());
    window->mouseUp(10, 10);

    click(500, 60);
    handler.calls.clear();
    window->mouseDown(850, 60, false, false);  // RANDOM, below the open list's top row
    EXPECT_FALSE(view->listOpen);
    EXPECT_EQ(view->dragTarget, kDragRandomButton);
    // The press that closes the list also reaches the button under it. The randomize edit is 18
    // begins, 18 performs and 18 ends, 54 in all; the two group calls appear only with the
    // grouping handler.
    EXPECT_EQ(handler.calls.size(), 54u);
    window->mouseUp(850, 60);
}

TEST_F(InteractionTest, RandomizeIsOneGroupWithThePresetPerformedFirstAndMixOutputUntouched) {
    useGroupingHandler();
    const int32_t handlerRefs = handler.refs;
    const double mix = value(kParamMix);
    const double output = value(kParamOutput);
    click(850, 60);

    Calls expected{startGroup()};
    std::vector<uint32_t> ids;
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id != kParamMix && id != kParamOutput) ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 18u);
    for (uint32_t id : ids) expected.push_back(begin(id));
    // The preset has to go first: a receiver that loads a whole material on a preset change, as
    // the controller does, would otherwise overwrite the random values already sent. The numbers
    // are read back from the controller, so the test needs no known random sequence.
    expected.push_back(perform(kParamMaterialPreset, value(kParamMaterialPreset)));
    for (uint32_t id : ids) {
        if (id != kParamMaterialPreset) expected.push_back(perform(id, value(id)));
    }
    for (uint32_t id : ids) expected.push_back(end(id));
    expected.push_back(finishGroup());
    EXPECT_EQ(handler.calls, expected);

    EXPECT_EQ(value(kParamMix), mix);
    EXPECT_EQ(value(kParamOutput), output);
    EXPECT_EQ(handler.refs, handlerRefs);  // the IComponentHandler2 reference is given back
}

TEST_F(InteractionTest, WheelMakesOneCompleteEditOverKnobsAndTheSliderStrip) {
    struct Case {
        int32_t x, y;
        double steps;
        uint32_t id;
        double expected;
    };
    // A notch is worth 0.02 on a slider and 0.025 on a knob. Two notches take Fracture from 0.47
    // to 0.52, and -100 notches would be -2.5, which clamps to 0. Each case uses another
    // parameter, so they don't disturb one another.
    const Case cases[] = {
        {400, 610, 1.0, kParamMix, 0.62 + 0.02},  // above the Mix click area, inside its wheel area
        {700, 660, -1.0, kParamOutput, 0.75 - 0.02},
        {751, 333, 2.0, kParamFracture, kDefaultFracture + 2.0 * 0.025},
        {78, 509, -100.0, kParamBodyTune, 0.0},
    };
    for (const Case& c : cases) {
        handler.calls.clear();
        const int32_t before = presents();
        window->mouseWheel(c.x, c.y, c.steps);
        EXPECT_EQ(handler.calls, (Calls{begin(c.id), perform(c.id, c.expected), end(c.id)}));
        EXPECT_EQ(value(c.id), c.expected);
        EXPECT_EQ(presents(), before + 1);
    }

    handler.calls.clear();
    const int32_t before = presents();
    window->mouseWheel(339, 295, 1.0);  // the gesture field ignores the wheel; the frame stays as it is
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(presents(), before);

    const double mix = value(kParamMix);
    click(400, 610);  // the same point is outside the Mix click area
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(value(kParamMix), mix);
}

// A wheel notch (the host's onWheel lands at the last mouse position) over
// the parameter a drag holds open leaves it to the drag, so the host never
// sees that edit begun twice or performed after its end; any other
// parameter still gets its complete edit.
TEST_F(InteractionTest, WheelDuringADragLeavesTheDraggedParameterAlone) {
    window->mouseDown(751, 400, false, false);  // Fracture knob
    window->mouseMove(751, 350, false);
    const double dragged = kDefaultFracture + 50 * kKnobDragScale;
    // The last move left the mouse at (751, 350), inside the Fracture knob's box, so this notch
    // aims at the parameter being dragged. It still reports success.
    EXPECT_EQ(view->onWheel(1.0f), Steinberg::kResultOk);
    window->mouseWheel(751, 333, -2.0);
    EXPECT_EQ(value(kParamFracture), dragged);
    window->mouseWheel(400, 610, 1.0);  // Mix is not part of the drag
    // The drag goes on from its own press at y = 400 and reaches 0.87, as if no wheel event had
    // come between.
    window->mouseMove(751, 300, false);
    window->mouseUp(751, 300);
    const double mix = 0.62 + 0.02;
    const double released = kDefaultFracture + 100 * kKnobDragScale;
    EXPECT_EQ(handler.calls, (Calls{begin(kParamFracture), perform(kParamFracture, dragged), begin(kParamMix),
                                    perform(kParamMix, mix), end(kParamMix), perform(kParamFracture, released),
                                    end(kParamFracture)}));

    handler.calls.clear();
    window->mouseDown(400, 640, false, false);  // the Mix slider
    window->mouseWheel(400, 610, 1.0);
    // This press comes without a release of the Mix slider, so Mix is ended before Bend and Force
    // begin. The Output edit that follows sits complete inside the two that are still open.
    window->mouseDown(339, 295, false, false);  // the gesture field holds Bend and Force
    window->mouseWheel(700, 660, -1.0);         // Output is free
    window->mouseUp(339, 295);
    const double mixAt400 = (400.0 - 311.0) / 234.0;
    EXPECT_EQ(handler.calls, (Calls{begin(kParamMix), perform(kParamMix, mixAt400), end(kParamMix),
                                    begin(kParamBend), begin(kParamForce), perform(kParamBend, 0.5),
                                    perform(kParamForce, 0.5), begin(kParamOutput),
                                    perform(kParamOutput, 0.75 - 0.02), end(kParamOutput), end(kParamBend),
                                    end(kParamForce)}));
}

TEST_F(InteractionTest, MovesWithoutAGestureChangeAndSendNothing) {
    double before[kParamCount];
    for (uint32_t id = 0; id < kParamCount; ++id) before[id] = value(id);
    const int32_t presented = presents();
    window->mouseMove(339, 295, false);
    window->mouseMove(751, 333, true);
    window->mouseMove(400, 640, false);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(presents(), presented);
    for (uint32_t id = 0; id < kParamCount; ++id) EXPECT_EQ(value(id), before[id]);
    // The position is remembered even though nothing is dragged, because a wheel event from the
    // host carries no coordinates and acts at this point.
    EXPECT_EQ(view->lastMouseX, 400);
    EXPECT_EQ(view->lastMouseY, 640);
}

TEST_F(InteractionTest, EveryPressClosesTheGestureBeforeIt) {
    window->mouseDown(751, 400, false, false);
    window->mouseDown(339, 295, false, false);  // a lost release
    EXPECT_EQ(handler.calls,
              (Calls{begin(4), end(4), begin(0), begin(1), perform(0, 0.5), perform(1, 0.5)}));
    handler.calls.clear();
    window->mouseUp(0, 0);
    // The first release already cleared the gesture, so the second must find nothing to end.
    window->mouseUp(0, 0);  // capture change, then the button release
    EXPECT_EQ(handler.calls, (Calls{end(0), end(1)}));
}

TEST_F(InteractionTest, WithoutAHandlerValuesStillChangeAndTheEditorRedraws) {
    controller->setComponentHandler(nullptr);
    const int32_t before = presents();
    window->mouseDown(751, 400, false, false);
    window->mouseMove(751, 300, false);
    window->mouseUp(751, 300);
    EXPECT_EQ(value(kParamFracture), kDefaultFracture + 100 * kKnobDragScale);

    click(500, 60);
    // This is y = 175, in the third row of the list, which is preset 2.
    click(500, 103 + 2 * 36);
    expectPreset(2);
    EXPECT_EQ(value(kParamRepairNow), 0.0);

    const double bend = value(kParamBend);
    click(850, 60);
    // The drawn values are not known in advance, so a changed Bend stands for the randomize having
    // run without a handler.
    EXPECT_NE(value(kParamBend), bend);
    EXPECT_GT(presents(), before);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(InteractionTest, AHandlerDroppedMidGestureHearsNothingMore) {
    window->mouseDown(751, 400, false, false);
    controller->setComponentHandler(nullptr);
    window->mouseMove(751, 300, false);
    window->mouseUp(751, 300);
    // The dropped handler gets neither the perform nor the end, while the controller's value still
    // follows the drag.
    EXPECT_EQ(handler.calls, (Calls{begin(4)}));
    EXPECT_EQ(value(kParamFracture), kDefaultFracture + 100 * kKnobDragScale);
}

TEST(HitKnobTest, BoxesReachFifteenAsideTenAboveAndFortyFiveBelow) {
    struct Case {
        int32_t x, y, knob;
    };
    // The boxes include their left and top edge but not their right and bottom one. At (751, 199)
    // the numbers fit a half size of 32: 32 + 15 = 47 aside, 32 + 10 = 42 above, 32 + 45 = 77
    // below. In the row at y = 509 the half size is 25, giving 40, 35 and 70. A miss is -1.
    const Case cases[] = {
        {751 - 47, 199 - 42, 0}, {751 + 46, 199 + 76, 0}, {751 - 48, 199, -1}, {751 + 47, 199, -1},
        {751, 199 - 43, -1},     {751, 199 + 77, -1},     {929, 333, 3},       {78 - 40, 509 - 35, 4},
        {946 + 39, 509 + 69, 11}, {946, 509 + 70, -1},    {339, 295, -1},      {-100000, 509, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(hitKnob(c.x, c.y), c.knob) << c.x << "," << c.y;
}

}  // namespace
}  // namespace plomir::test
