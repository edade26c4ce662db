/*
 * Turns presses, moves, releases and wheel turns at fixed layout positions into parameter edits
 * bracketed for the host. A press tests the regions in order and either performs a complete edit
 * or opens a gesture, which dragTarget names; moves then report values inside the open edit, and
 * endGesture closes it. Each beginEdit of a gesture therefore depends on dragTarget staying
 * unchanged until the matching endEdit. Handlers finish with redrawNow where the frame may have
 * changed at once, and otherwise leave it to the next tick.
 */
#include "editor/interaction.h"

#include "editor/draw/knob.h"
#include "editor/editor_core.h"
#include "editor/preset_actions.h"
#include "module/numerics.h"
#include "params/param_table.h"

namespace plomir {

namespace {

bool inside(int32_t x, int32_t y, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Click regions of the surface; both ends of every range belong to it.
bool onMaterialList(int32_t x, int32_t y) { return inside(x, y, 376, 805, 103, 390); }
bool onRandomButton(int32_t x, int32_t y) { return inside(x, y, 832, 885, 41, 87); }
bool onPreviousArrow(int32_t x, int32_t y) { return inside(x, y, 377, 421, 41, 87); }
bool onNextArrow(int32_t x, int32_t y) { return inside(x, y, 762, 805, 41, 87); }
bool onMaterialName(int32_t x, int32_t y) { return inside(x, y, 423, 761, 41, 87); }
bool onHoldShapeButton(int32_t x, int32_t y) { return inside(x, y, 36, 161, 617, 648); }
bool onRepairNowButton(int32_t x, int32_t y) { return inside(x, y, 174, 275, 617, 648); }
bool onBypassButton(int32_t x, int32_t y) { return inside(x, y, 861, 986, 617, 648); }
bool onGestureField(int32_t x, int32_t y) { return inside(x, y, 45, 632, 180, 409); }
bool onMixSlider(int32_t x, int32_t y) { return inside(x, y, 303, 552, 628, 655); }
bool onOutputSlider(int32_t x, int32_t y) { return inside(x, y, 581, 833, 628, 655); }
// The sliders take the wheel over the whole height of the bottom strip.
bool onMixWheelArea(int32_t x, int32_t y) { return inside(x, y, 303, 552, 603, 662); }
bool onOutputWheelArea(int32_t x, int32_t y) { return inside(x, y, 581, 833, 603, 662); }

// The list region runs from y 103 to 390, which is 288 pixels or eight rows of 36. At y 390 the
// row is (390 - 103) / 36 = 7, so a click inside the region gives a row from 0 to 7. Change the
// region together with these two numbers.
constexpr int32_t kListTop = 103;
constexpr int32_t kListRowHeight = 36;

// The other drag codes are negative, so this test also keeps them from being used as an index into
// kKnobLayout.
bool isKnob(int32_t target) { return target >= 0 && target < kKnobCount; }

double currentValue(EditorLink& link, uint32_t id) {
    return id < kParamCount ? link.value(id) : 0.0;
}

void toggleSwitch(EditorLink& link, uint32_t id) {
    // A value of exactly 0.5 counts as on and goes to 0.
    editParameter(link, id, link.value(id) < 0.5 ? 1.0 : 0.0);
}

void setAndReport(EditorLink& link, uint32_t id, double value) {
    link.setValue(id, value);
    link.performEdit(id, value);
}

// True when the gesture in progress holds the host's edit of id open. The
// wheel leaves such a parameter to the gesture: a complete edit of its own
// would begin the open edit a second time and end it under the gesture.
bool gestureHolds(const EditorCore& core, uint32_t id) {
    const int32_t target = core.dragTarget;
    // The two button codes fall through to false: their edits were complete at the press, so
    // nothing is held open.
    if (isKnob(target)) return kKnobLayout[target].paramId == id;
    if (target == kDragGestureField) return id == kParamBend || id == kParamForce;
    if (target == kDragMix) return id == kParamMix;
    if (target == kDragOutput) return id == kParamOutput;
    return false;
}

void wheelSlider(EditorLink& link, uint32_t id, double steps) {
    // Steps may be fractional or negative. From 0.50, three steps give 0.50 + 3 * 0.02 = 0.56; the
    // clamp handles a turn past either end, and the host is told even if the value stays put.
    const double value = link.value(id) + steps * kSliderWheelStep;
    link.beginEdit(id);
    setAndReport(link, id, clamp01(value));
    link.endEdit(id);
}

void recall(EditorCore& core, int32_t k) {
    // The arrows pass one less or one more than the current index, and k goes on unchecked, so the
    // ends of the preset list are left to recallMaterialPreset.
    recallMaterialPreset(*core.link, k);
    redrawNow(core);
}

}  // namespace

void editParameter(EditorLink& link, uint32_t id, double value) {
    link.beginEdit(id);
    // For an id beyond the editable ones the value is neither written nor reported, but the begin
    // and end are still sent as a pair.
    if (id < kEditableParamCount) setAndReport(link, id, snapParamValue(id, value));
    link.endEdit(id);
}

void endGesture(EditorCore& core) {
    EditorLink& link = *core.link;
    const int32_t target = core.dragTarget;
    if (isKnob(target)) {
        link.endEdit(kKnobLayout[target].paramId);
    } else if (target == kDragGestureField) {
        link.endEdit(kParamBend);
        link.endEdit(kParamForce);
    } else if (target == kDragMix) {
        link.endEdit(kParamMix);
    } else if (target == kDragOutput) {
        link.endEdit(kParamOutput);
    }
    // Clearing the code makes a second call send nothing, which lets mouseDown, mouseUp and
    // detaching all call this freely. For the two buttons this is all that happens.
    core.dragTarget = kDragNone;
}

int32_t hitKnob(int32_t x, int32_t y) {
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const KnobSpec& knob = kKnobLayout[k];
        // The box reaches further down than up, and its right and bottom ends are excluded. A knob
        // of radius 20 centred at (100, 100) is hit for x 65 to 134 and y 70 to 164. Where boxes
        // overlap, the first knob in the layout wins.
        if (x >= knob.centerX - knob.radius - 15 && x < knob.centerX + knob.radius + 15 &&
            y >= knob.centerY - knob.radius - 10 && y < knob.centerY + knob.radius + 45) {
            return k;
        }
    }
    return -1;
}

void mouseDown(EditorCore& core, int32_t x, int32_t y, bool shift, bool doubleClick) {
    EditorLink& link = *core.link;
    // A release may never have arrived, for instance after a second press; without this the
    // earlier edit would stay open at the host.
    endGesture(core);
    core.lastMouseX = x;
    core.lastMouseY = y;

    if (core.listOpen) {
        // The list covers part of the gesture field, so a click in it must return before the tests
        // below: (400, 200) lies in both and picks row (200 - 103) / 36 = 2. A click elsewhere
        // closes the list and still acts on what it hits.
        core.listOpen = false;
        if (onMaterialList(x, y)) {
            recall(core, (y - kListTop) / kListRowHeight);
            return;
        }
    }

    if (onRandomButton(x, y)) {
        randomizeParams(link, *core.randomState, core.randomOwner);
        // The edits are already complete; the code marks the button as held until the release,
        // since dragTarget is part of what the frame shows. The repair button below works the same
        // way.
        core.dragTarget = kDragRandomButton;
        redrawNow(core);
    } else if (onPreviousArrow(x, y)) {
        recall(core, presetIndexOf(link.value(kParamMaterialPreset)) - 1);
    } else if (onNextArrow(x, y)) {
        recall(core, presetIndexOf(link.value(kParamMaterialPreset)) + 1);
    } else if (onMaterialName(x, y)) {
        core.listOpen = true;
        redrawNow(core);
    } else if (onHoldShapeButton(x, y)) {
        toggleSwitch(link, kParamHoldShape);
        redrawNow(core);
    } else if (onRepairNowButton(x, y)) {
        toggleSwitch(link, kParamRepairNow);
        core.dragTarget = kDragRepairButton;
        redrawNow(core);
    } else if (onBypassButton(x, y)) {
        toggleSwitch(link, kParamBypass);
        redrawNow(core);
    } else if (onGestureField(x, y)) {
        // mouseMove acts on dragTarget and reports values, so the target must be set and both
        // edits begun before it is called. That call makes the press itself jump to the pointer,
        // as with the two sliders.
        core.dragTarget = kDragGestureField;
        link.beginEdit(kParamBend);
        link.beginEdit(kParamForce);
        mouseMove(core, x, y, shift);
    } else if (onMixSlider(x, y)) {
        core.dragTarget = kDragMix;
        link.beginEdit(kParamMix);
        mouseMove(core, x, y, shift);
    } else if (onOutputSlider(x, y)) {
        core.dragTarget = kDragOutput;
        link.beginEdit(kParamOutput);
        mouseMove(core, x, y, shift);
    } else if (const int32_t knob = hitKnob(x, y); knob >= 0) {
        const uint32_t id = kKnobLayout[knob].paramId;
        if (doubleClick) {
            // Always the parameter's default, whichever material is selected.
            const double defaultValue = id < kEditableParamCount ? kMaterialPresets[0].values[id] : 0.0;
            // A complete edit with dragTarget left at kDragNone, so moving the pointer before the
            // release does not drag the knob away from its default.
            editParameter(link, id, defaultValue);
            redrawNow(core);
        } else {
            core.dragTarget = knob;
            // The press changes no value; mouseMove works from this starting point and value.
            core.dragStartX = x;
            core.dragStartY = y;
            core.dragStartValue = currentValue(link, id);
            link.beginEdit(id);
        }
    }
}

void mouseMove(EditorCore& core, int32_t x, int32_t y, bool shift) {
    EditorLink& link = *core.link;
    core.lastMouseX = x;
    core.lastMouseY = y;
    const int32_t target = core.dragTarget;
    if (isKnob(target)) {
        const uint32_t id = kKnobLayout[target].paramId;
        if (id < kEditableParamCount) {
            // Measured from where the drag began, so a change of shift rescales the whole way.
            const double scale = shift ? kKnobFineDragScale : kKnobDragScale;
            // Screen y grows downwards, so dragging up gives positive travel. From 0.5, 50 pixels
            // up give 0.5 + 50 * 0.004 = 0.7 before snapping, or 0.5275 with shift held.
            const double travel = static_cast<double>(core.dragStartY) - static_cast<double>(y);
            setAndReport(link, id, snapParamValue(id, core.dragStartValue + travel * scale));
        }
    } else if (target == kDragGestureField) {
        // Bend is 0 at x 45 and 1 at x 633, one pixel past the click region, but a drag may leave
        // the region and the clamp holds the ends.
        setAndReport(link, kParamBend, clamp01((static_cast<double>(x) - 45.0) / 588.0));
        // The negative divisor turns the axis over: y 180 gives 1, y 295 gives 0.5 and y 410 gives
        // 0.
        setAndReport(link, kParamForce, clamp01((static_cast<double>(y) - 180.0) / -230.0 + 1.0));
    } else if (target == kDragMix) {
        // The click region overhangs the travel, 311 to 545, by 8 pixels on the left and 7 on the
        // right, so both ends are easy to reach through the clamp. The output slider has the same
        // margins around 589 to 826.
        setAndReport(link, kParamMix, clamp01((static_cast<double>(x) - 311.0) / 234.0));
    } else if (target == kDragOutput) {
        setAndReport(link, kParamOutput, clamp01((static_cast<double>(x) - 589.0) / 237.0));
    }
    // Without a gesture the new pointer position is picked up by the next tick, which spares a
    // draw for every hover event.
    if (target != kDragNone) redrawNow(core);
}

void mouseUp(EditorCore& core, int32_t, int32_t) {
    endGesture(core);
    // dragTarget has just changed, and with it the frame. The release position is not used; the
    // last move or press has set the final value.
    redrawNow(core);
}

void mouseWheel(EditorCore& core, int32_t x, int32_t y, double steps) {
    EditorLink& link = *core.link;
    if (const int32_t knob = hitKnob(x, y); knob >= 0) {
        const uint32_t id = kKnobLayout[knob].paramId;
        // A turn over a knob that is being dragged is dropped, while other knobs can still be
        // turned during the drag.
        if (id < kEditableParamCount && !gestureHolds(core, id)) {
            const double value = link.value(id) + steps * kKnobWheelStep;
            link.beginEdit(id);
            setAndReport(link, id, snapParamValue(id, value));
            link.endEdit(id);
        }
    } else if (onMixWheelArea(x, y)) {
        if (!gestureHolds(core, kParamMix)) wheelSlider(link, kParamMix, steps);
    } else if (onOutputWheelArea(x, y)) {
        if (!gestureHolds(core, kParamOutput)) wheelSlider(link, kParamOutput, steps);
    }
    redrawNow(core);
}

}  // namespace plomir
