#include "editor/preset_actions.h"

#include "params/param_table.h"

namespace plomir {

std::atomic<uint32_t> randomSeedCounter{0};

namespace {

bool inSet(uint32_t id, bool keepMixAndOutput) {
    return !(keepMixAndOutput && (id == kParamMix || id == kParamOutput));
}

uint64_t seedFor(const void* owner) {
    const uint64_t n = static_cast<uint64_t>(randomSeedCounter.fetch_add(1) + 1u);
    const uint64_t a = (n * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner));
    // The one mix that would give a zero state takes a fixed non-zero one instead.
    return a == 0xD1B54A32D192ED03ull ? 0xA0761D6478BD642Full : a ^ 0xD1B54A32D192ED03ull;
}

void pulseRepairNow(EditorLink& link, double value) {
    link.beginEdit(kParamRepairNow);
    link.setValue(kParamRepairNow, value);
    link.performEdit(kParamRepairNow, value);
    link.endEdit(kParamRepairNow);
}

}  // namespace

void applyParamSet(EditorLink& link, const double* values, bool keepMixAndOutput) {
    link.beginGroup();
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (inSet(id, keepMixAndOutput)) link.setValue(id, snapParamValue(id, values[id]));
    }
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (inSet(id, keepMixAndOutput)) link.beginEdit(id);
    }
    // The host applies a Material Preset change by loading the whole preset,
    // so it goes first and the other values of the set land on top of it.
    link.performEdit(kParamMaterialPreset, link.value(kParamMaterialPreset));
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id != kParamMaterialPreset && inSet(id, keepMixAndOutput)) link.performEdit(id, link.value(id));
    }
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (inSet(id, keepMixAndOutput)) link.endEdit(id);
    }
    link.endGroup();
}

void recallMaterialPreset(EditorLink& link, int32_t k) {
    applyParamSet(link, kMaterialPresets[k & 7].values, false);
    // A recalled material starts undamaged: Repair Now is pressed and released.
    pulseRepairNow(link, 1.0);
    pulseRepairNow(link, 0.0);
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

void randomizeParams(EditorLink& link, uint64_t& state, const void* owner) {
    if (state == 0) state = seedFor(owner);
    double working[kEditableParamCount];
    for (uint32_t id = 0; id < kEditableParamCount; ++id) working[id] = link.value(id);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id == kParamMix || id == kParamOutput) continue;
        working[id] = drawRandomValue(state, kParamTable[id].stepCount);
    }
    applyParamSet(link, working, true);
}

}  // namespace plomir
