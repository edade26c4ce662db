/*
 * Turns mouse presses, moves, releases and wheel steps on the editor surface into parameter
 * changes that the host receives as edits. A press on a knob, a slider or the gesture field opens
 * the host's edit and records the target in view.dragTarget. Moves then write values for that
 * target, and endGesture closes the edit on release or at the next press, so dragTarget has to
 * match the edits that are open. Switches, double clicks on a knob and the wheel send begin, value
 * and end in one go instead.
 */
#include "editor/interaction.h"

#include "controller/material_controller.h"
#include "editor/host_edits.h"
#include "editor/draw/knob.h"
#include "editor/material_view.h"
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
// Covers 588 columns and 230 rows, the same numbers mouseMove divides by, so moving or resizing
// the field means changing both places.
bool onGestureField(int32_t x, int32_t y) { return inside(x, y, 45, 632, 180, 409); }
bool onMixSlider(int32_t x, int32_t y) { return inside(x, y, 303, 552, 628, 655); }
bool onOutputSlider(int32_t x, int32_t y) { return inside(x, y, 581, 833, 628, 655); }
// The sliders take the wheel over the whole height of the bottom strip.
bool onMixWheelArea(int32_t x, int32_t y) { return inside(x, y, 303, 552, 603, 662); }
bool onOutputWheelArea(int32_t x, int32_t y) { return inside(x, y, 581, 833, 603, 662); }

// The list region, y 103 to 390, is 288 pixels high and holds exactly eight rows of 36. A click at
// y = 175 gives 72 / 36 = 2, and the last pixel gives 287 / 36 = 7.
constexpr int32_t kListTop = 103;
constexpr int32_t kListRowHeight = 36;

// During a knob drag dragTarget is the knob's index in kKnobLayout. The kDrag constants have to
// stay outside 0 to 11, because this test comes first and would take them for a knob.
bool isKnob(int32_t target) { return target >= 0 && target < kKnobCount; }

double currentValue(const MaterialController& controller, uint32_t id) {
    return id < kParamCount ? controller.values[id] : 0.0;
}

// A stored value below 0.5 counts as off and asks for 1; anything else, 0.5 included, asks for 0.
void toggleSwitch(MaterialController& controller, uint32_t id) {
    editParameter(controller, id, controller.values[id] < 0.5 ? 1.0 : 0.0);
}

// Stores the value before telling the host, so a handler that reads the controller during the call
// finds the new one. The id is not checked here, and the host's edit must already be open.
void setAndReport(MaterialController& controller, uint32_t id, double value) {
    controller.values[id] = value;
    hostPerformEdit(controller, id, value);
}

// True when the gesture in progress holds the host's edit of id open. The
// wheel leaves such a parameter to the gesture: a complete edit of its own
// would begin the open edit a second time and end it under the gesture.
bool gestureHolds(const MaterialView& view, uint32_t id) {
    const int32_t target = view.dragTarget;
    if (isKnob(target)) return kKnobLayout[target].paramId == id;
    if (target == kDragGestureField) return id == kParamBend || id == kParamForce;
    if (target == kDragMix) return id == kParamMix;
    if (target == kDragOutput) return id == kParamOutput;
    return false;
}

// Limits the result to 0 to 1 without snapParamValue, matching how mouseMove sets the sliders.
void wheelSlider(MaterialController& controller, uint32_t id, double steps) {
    const double value = controller.values[id] + steps * kSliderWheelStep;
    hostBeginEdit(controller, id);
    setAndReport(controller, id, clamp01(value));
    hostEndEdit(controller, id);
}

}  // namespace

// An id from kEditableParamCount up stores nothing, yet the host still gets the begin and end
// pair.
void editParameter(MaterialController& controller, uint32_t id, double value) {
    hostBeginEdit(controller, id);
    if (id < kEditableParamCount) setAndReport(controller, id, snapParamValue(id, value));
    hostEndEdit(controller, id);
}

// Mirrors the begin calls in mouseDown: the gesture field opens two edits, so two are ended. The
// random and repair button targets hold no edit and are just cleared, and a repeated call ends
// nothing.
void endGesture(MaterialView& view) {
    MaterialController& controller = *view.controller;
    const int32_t target = view.dragTarget;
    if (isKnob(target)) {
        hostEndEdit(controller, kKnobLayout[target].paramId);
    } else if (target == kDragGestureField) {
        hostEndEdit(controller, kParamBend);
        hostEndEdit(controller, kParamForce);
    } else if (target == kDragMix) {
        hostEndEdit(controller, kParamMix);
    } else if (target == kDragOutput) {
        hostEndEdit(controller, kParamOutput);
    }
    view.dragTarget = kDragNone;
}

int32_t hitKnob(int32_t x, int32_t y) {
    for (int32_t k = 0; k < kKnobCount; ++k) {
        const KnobSpec& knob = kKnobLayout[k];
        // The box reaches past the knob's circle, furthest below it, and leaves out its right and
        // bottom ends. The first knob, centred at (751, 199) with radius 32, takes x 704 to 797
        // and y 157 to 275.
        if (x >= knob.centerX - knob.radius - 15 && x < knob.centerX + knob.radius + 15 &&
            y >= knob.centerY - knob.radius - 10 && y < knob.centerY + knob.radius + 45) {
            return k;
        }
    }
    return -1;
}

void mouseDown(MaterialView& view, int32_t x, int32_t y, bool shift, bool doubleClick) {
    MaterialController& controller = *view.controller;
    // If the previous release never arrived, its edit is still open; it must be ended before
    // dragTarget is overwritten.
    endGesture(view);
    view.lastMouseX = x;
    view.lastMouseY = y;

    // A press outside the open list closes it and then goes on to act on whatever lies under the
    // pointer.
    if (view.listOpen) {
        view.listOpen = false;
        if (onMaterialList(x, y)) {
            recallMaterialPreset(controller, (y - kListTop) / kListRowHeight);
            redrawNow(view);
            return;
        }
    }

    if (onRandomButton(x, y)) {
        randomizeParams(controller);
        view.dragTarget = kDragRandomButton;
        redrawNow(view);
    } else if (onPreviousArrow(x, y)) {
        recallMaterialPreset(controller, presetIndexOf(controller.values[kParamMaterialPreset]) - 1);
        redrawNow(view);
    } else if (onNextArrow(x, y)) {
        recallMaterialPreset(controller, presetIndexOf(controller.values[kParamMaterialPreset]) + 1);
        redrawNow(view);
    } else if (onMaterialName(x, y)) {
        view.listOpen = true;
        redrawNow(view);
    } else if (onHoldShapeButton(x, y)) {
        toggleSwitch(controller, kParamHoldShape);
        redrawNow(view);
    } else if (onRepairNowButton(x, y)) {
        toggleSwitch(controller, kParamRepairNow);
        view.dragTarget = kDragRepairButton;
        redrawNow(view);
    } else if (onBypassButton(x, y)) {
        toggleSwitch(controller, kParamBypass);
        redrawNow(view);
    } else if (onGestureField(x, y)) {
        // The target and both edits come before mouseMove, which chooses what to write by
        // dragTarget and reports into open edits. The press itself thus moves the values to the
        // pointer.
        view.dragTarget = kDragGestureField;
        hostBeginEdit(controller, kParamBend);
        hostBeginEdit(controller, kParamForce);
        mouseMove(view, x, y, shift);
    } else if (onMixSlider(x, y)) {
        view.dragTarget = kDragMix;
        hostBeginEdit(controller, kParamMix);
        mouseMove(view, x, y, shift);
    } else if (onOutputSlider(x, y)) {
        view.dragTarget = kDragOutput;
        hostBeginEdit(controller, kParamOutput);
        mouseMove(view, x, y, shift);
    } else if (const int32_t knob = hitKnob(x, y); knob >= 0) {
        const uint32_t id = kKnobLayout[knob].paramId;
        if (doubleClick) {
            // Always the parameter's default, whichever material is selected.
            const double defaultValue = id < kEditableParamCount ? kMaterialPresets[0].values[id] : 0.0;
            editParameter(controller, id, defaultValue);
            redrawNow(view);
        } else {
            view.dragTarget = knob;
            view.dragStartX = x;
            view.dragStartY = y;
            view.dragStartValue = currentValue(controller, id);
            hostBeginEdit(controller, id);
        }
    }
}

void mouseMove(MaterialView& view, int32_t x, int32_t y, bool shift) {
    MaterialController& controller = *view.controller;
    view.lastMouseX = x;
    view.lastMouseY = y;
    const int32_t target = view.dragTarget;
    if (isKnob(target)) {
        const uint32_t id = kKnobLayout[target].paramId;
        if (id < kEditableParamCount) {
            // Measured from where the drag began, so a change of shift rescales the whole way.
            const double scale = shift ? kKnobFineDragScale : kKnobDragScale;
            const double travel = static_cast<double>(view.dragStartY) - static_cast<double>(y);
            // Starts from the value at the press rather than the last snapped one, so small moves
            // add up instead of being rounded away. Dragging upwards gives positive travel.
            setAndReport(controller, id, snapParamValue(id, view.dragStartValue + travel * scale));
        }
    } else if (target == kDragGestureField) {
        // x = 339 gives 294 / 588 = 0.5, and y = 295 gives 1 - 115 / 230 = 0.5, with the top edge
        // at 1. The clamp matters because a drag can leave the field.
        setAndReport(controller, kParamBend, clamp01((static_cast<double>(x) - 45.0) / 588.0));
        setAndReport(controller, kParamForce, clamp01((static_cast<double>(y) - 180.0) / -230.0 + 1.0));
    } else if (target == kDragMix) {
        // The travel is narrower than the click region: x up to 311 gives 0 and x from 545 gives
        // 1, so both ends are easy to reach.
        setAndReport(controller, kParamMix, clamp01((static_cast<double>(x) - 311.0) / 234.0));
    } else if (target == kDragOutput) {
        setAndReport(controller, kParamOutput, clamp01((static_cast<double>(x) - 589.0) / 237.0));
    }
    if (target != kDragNone) redrawNow(view);
}

void mouseUp(MaterialView& view, int32_t, int32_t) {
    endGesture(view);
    redrawNow(view);
}

void mouseWheel(MaterialView& view, int32_t x, int32_t y, double steps) {
    MaterialController& controller = *view.controller;
    if (const int32_t knob = hitKnob(x, y); knob >= 0) {
        const uint32_t id = kKnobLayout[knob].paramId;
        if (id < kEditableParamCount && !gestureHolds(view, id)) {
            const double value = controller.values[id] + steps * kKnobWheelStep;
            hostBeginEdit(controller, id);
            setAndReport(controller, id, snapParamValue(id, value));
            hostEndEdit(controller, id);
        }
    } else if (onMixWheelArea(x, y)) {
        if (!gestureHolds(view, kParamMix)) wheelSlider(controller, kParamMix, steps);
    } else if (onOutputWheelArea(x, y)) {
        if (!gestureHolds(view, kParamOutput)) wheelSlider(controller, kParamOutput, steps);
    }
    redrawNow(view);
}

}  // namespace plomir
