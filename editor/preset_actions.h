#pragma once

#include <atomic>
#include <cstdint>

namespace plomir {

class MaterialController;

// Grows once per first randomize of a controller, so controllers in one
// process seed differently even when one reuses another's address.
extern std::atomic<uint32_t> randomSeedCounter;

// Writes ids 0 to 19 and reports them as one set: all begins, then Material
// Preset's perform ahead of the others, then all ends, inside one group edit
// when the host offers it. keepMixAndOutput leaves ids 13 and 14 out entirely.
void applyParamSet(MaterialController& controller, const double* values, bool keepMixAndOutput);
// Loads preset k & 7 into all twenty parameters, then pulses Repair Now.
void recallMaterialPreset(MaterialController& controller, int32_t k);
// New random values for every editable parameter but Mix and Output.
void randomizeParams(MaterialController& controller);

// One xorshift64* draw from state (advanced in place), uniform in [0, 1); for
// a stepped parameter uniform over its stepCount + 1 grid values.
double drawRandomValue(uint64_t& state, int32_t stepCount);

}  // namespace plomir
