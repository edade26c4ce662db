#pragma once

#include <cstdint>

#include "controller/material_controller.h"
#include "editor/editor_link.h"

namespace plomir {

class MaterialView;

// The editor's link to a VST 3 host: the values are the controller's, edits go
// to its component handler, group edits through IComponentHandler2 where the
// handler offers it, and sizes through the plug frame of view.
class ControllerLink final : public EditorLink {
public:
    MaterialController* controller = nullptr;
    // The view whose plug frame is asked for sizes; without one, or while it
    // has no frame, no host is asked.
    MaterialView* view = nullptr;

    double value(uint32_t id) override;
    void setValue(uint32_t id, double value) override;
    void beginEdit(uint32_t id) override;
    void performEdit(uint32_t id, double value) override;
    void endEdit(uint32_t id) override;
    void beginGroup() override;
    void endGroup() override;
    bool canRequestSize() override;
    bool requestSize(int32_t width, int32_t height) override;

private:
    // Held between beginGroup and endGroup: the bracket is closed on the face
    // it was opened on, even if the host swapped its handler in between.
    Steinberg::Vst::IComponentHandler2* grouping_ = nullptr;
    bool groupStarted_ = false;
};

// The preset actions on a controller alone, as the editor performs them.
void applyParamSet(MaterialController& controller, const double* values, bool keepMixAndOutput);
void recallMaterialPreset(MaterialController& controller, int32_t k);
// Continues the controller's own random sequence, seeded from its address.
void randomizeParams(MaterialController& controller);

}  // namespace plomir
