/*
 * Connects the editor to a VST 3 host: values are read from and written to the controller's array,
 * edits go to its component handler, and sizes are asked of the view's plug frame. Without a
 * handler the edit calls do nothing, so the shown values still change. The functions at the end
 * run the preset actions through a temporary link that has no view.
 */
#include "editor/host_edits.h"

#include "editor/material_view.h"
#include "editor/preset_actions.h"
#include "module/interface_ids.h"
#include "params/param_table.h"

namespace plomir {

using namespace Steinberg;

double ControllerLink::value(uint32_t id) {
    return id < kParamCount ? controller->values[id] : 0.0;
}

void ControllerLink::setValue(uint32_t id, double v) {
    if (id < kParamCount) controller->values[id] = v;
}

// The host may swap or drop its handler from inside any call, so it is looked
// up again before every call rather than kept across them.
void ControllerLink::beginEdit(uint32_t id) {
    if (controller->componentHandler != nullptr) controller->componentHandler->beginEdit(id);
}

void ControllerLink::performEdit(uint32_t id, double v) {
    if (controller->componentHandler != nullptr) controller->componentHandler->performEdit(id, v);
}

void ControllerLink::endEdit(uint32_t id) {
    if (controller->componentHandler != nullptr) controller->componentHandler->endEdit(id);
}

void ControllerLink::beginGroup() {
    // One bracket is held at a time, so groups must not nest: a second beginGroup would overwrite
    // the reference that endGroup has to release.
    grouping_ = nullptr;
    groupStarted_ = false;
    if (controller->componentHandler == nullptr) return;
    void* face = nullptr;
    if (controller->componentHandler->queryInterface(iid::kIComponentHandler2, &face) == kResultOk && face != nullptr) {
        grouping_ = static_cast<Vst::IComponentHandler2*>(face);
        groupStarted_ = grouping_->startGroupEdit() == kResultOk;
    }
}

void ControllerLink::endGroup() {
    // The members are cleared before the host is called, so a call back into the link finds no
    // group open. The reference from queryInterface is released even when startGroupEdit failed,
    // and after finishGroupEdit, which still needs it.
    Vst::IComponentHandler2* grouping = grouping_;
    const bool started = groupStarted_;
    grouping_ = nullptr;
    groupStarted_ = false;
    if (started) grouping->finishGroupEdit();
    if (grouping != nullptr) grouping->release();
}

bool ControllerLink::canRequestSize() {
    return view != nullptr && view->frame != nullptr;
}

bool ControllerLink::requestSize(int32_t width, int32_t height) {
    if (!canRequestSize()) return false;
    ViewRect rect{0, 0, width, height};
    return view->frame->resizeView(view, &rect) == kResultOk;
}

void applyParamSet(MaterialController& controller, const double* values, bool keepMixAndOutput) {
    // The link lives for this call alone; with view left null, canRequestSize answers false.
    ControllerLink link;
    link.controller = &controller;
    applyParamSet(link, values, keepMixAndOutput);
}

void recallMaterialPreset(MaterialController& controller, int32_t k) {
    ControllerLink link;
    link.controller = &controller;
    recallMaterialPreset(link, k);
}

void randomizeParams(MaterialController& controller) {
    ControllerLink link;
    link.controller = &controller;
    randomizeParams(link, controller.randomState, &controller);
}

}  // namespace plomir
