/*
 * Writes whole sets of parameter values into the controller and reports them to the host as edits.
 * Preset recall and randomizing both go through applyParamSet, which snaps and stores the values
 * before the first edit is reported and then sends begin, perform and end edits in separate
 * passes. Recall adds a Repair Now pulse afterwards, while randomizing builds its set from a
 * generator whose state lives in the controller and is seeded on first use.
 */
#include "editor/preset_actions.h"

#include "controller/material_controller.h"
#include "editor/host_edits.h"
#include "module/interface_ids.h"
#include "params/param_table.h"

namespace plomir {

using namespace Steinberg;

std::atomic<uint32_t> randomSeedCounter{0};

namespace {

bool inSet(uint32_t id, bool keepMixAndOutput) {
    return !(keepMixAndOutput && (id == kParamMix || id == kParamOutput));
}

// Must not return zero: xorshift maps a zero state to zero, and randomizeParams reads zero as not
// yet seeded.
uint64_t seedFor(const MaterialController& controller) {
    const uint64_t n = static_cast<uint64_t>(randomSeedCounter.fetch_add(1) + 1u);
    const uint64_t a = (n * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&controller));
    // The one mix that would give a zero state takes a fixed non-zero one instead.
    return a == 0xD1B54A32D192ED03ull ? 0xA0761D6478BD642Full : a ^ 0xD1B54A32D192ED03ull;
}

}  // namespace

void applyParamSet(MaterialController& controller, const double* values, bool keepMixAndOutput) {
    Vst::IComponentHandler2* grouping = nullptr;
    bool groupStarted = false;
    if (controller.componentHandler != nullptr) {
        void* face = nullptr;
        if (controller.componentHandler->queryInterface(iid::kIComponentHandler2, &face) == kResultOk &&
            face != nullptr) {
            grouping = static_cast<Vst::IComponentHandler2*>(face);
            // Only a group that started may be finished, but the queried interface holds a
            // reference that is released either way.
            groupStarted = grouping->startGroupEdit() == kResultOk;
        }
    }

    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (inSet(id, keepMixAndOutput)) controller.values[id] = snapParamValue(id, values[id]);
    }
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (inSet(id, keepMixAndOutput)) hostBeginEdit(controller, id);
    }
    // The host applies a Material Preset change by loading the whole preset,
    // so it goes first and the other values of the set land on top of it.
    hostPerformEdit(controller, kParamMaterialPreset, controller.values[kParamMaterialPreset]);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id != kParamMaterialPreset && inSet(id, keepMixAndOutput)) {
            hostPerformEdit(controller, id, controller.values[id]);
        }
    }
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (inSet(id, keepMixAndOutput)) hostEndEdit(controller, id);
    }

    if (groupStarted) grouping->finishGroupEdit();
    if (grouping != nullptr) grouping->release();
}

void recallMaterialPreset(MaterialController& controller, int32_t k) {
    // Masking keeps the index within 0 to 7, so 8 loads preset 0 and -1 loads preset 7.
    applyParamSet(controller, kMaterialPresets[k & 7].values, false);
    // A recalled material starts undamaged: Repair Now is pressed and released.
    hostBeginEdit(controller, kParamRepairNow);
    controller.values[kParamRepairNow] = 1.0;
    hostPerformEdit(controller, kParamRepairNow, 1.0);
    hostEndEdit(controller, kParamRepairNow);
    hostBeginEdit(controller, kParamRepairNow);
    controller.values[kParamRepairNow] = 0.0;
    hostPerformEdit(controller, kParamRepairNow, 0.0);
    hostEndEdit(controller, kParamRepairNow);
}

double drawRandomValue(uint64_t& state, int32_t stepCount) {
    uint64_t s = state;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    state = s;
    // Dropping 11 bits leaves 53, which a double holds exactly, so x tops out just below 1.
    double x = static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53;
    if (stepCount > 0) {
        const double n = static_cast<double>(stepCount);
        // With stepCount 3, x = 0.6 gives 2.4, truncated to 2, and the result is 2/3. Since x
        // stays below 1, the index never exceeds stepCount.
        x = static_cast<double>(static_cast<int64_t>(x * (n + 1.0))) / n;
    }
    return x;
}

void randomizeParams(MaterialController& controller) {
    if (controller.randomState == 0) controller.randomState = seedFor(controller);
    double working[kEditableParamCount];
    for (uint32_t id = 0; id < kEditableParamCount; ++id) working[id] = controller.values[id];
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        // Mix and Output consume no draw, and applyParamSet called with true ignores their slots.
        if (id == kParamMix || id == kParamOutput) continue;
        working[id] = drawRandomValue(controller.randomState, kParamTable[id].stepCount);
    }
    applyParamSet(controller, working, true);
}

}  // namespace plomir
