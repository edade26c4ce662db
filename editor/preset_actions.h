#pragma once

#include <atomic>
#include <cstdint>

#include "editor/editor_link.h"

namespace plomir {

// Grows once per first randomize of a generator, so plug-in instances in one
// process seed differently even when one reuses another's address.
extern std::atomic<uint32_t> randomSeedCounter;

// Writes ids 0 to 19 and reports them as one set: all begins, then Material
// Preset's perform ahead of the others, then all ends, inside the link's group
// bracket. keepMixAndOutput leaves ids 13 and 14 out entirely.
void applyParamSet(EditorLink& link, const double* values, bool keepMixAndOutput);
// Loads preset k & 7 into all twenty parameters, then pulses Repair Now.
void recallMaterialPreset(EditorLink& link, int32_t k);
// New random values for every editable parameter but Mix and Output, drawn
// from state; a state of 0 is first seeded from the counter and owner's
// address.
void randomizeParams(EditorLink& link, uint64_t& state, const void* owner);

// One xorshift64* draw from state (advanced in place), uniform in [0, 1); for
// a stepped parameter uniform over its stepCount + 1 grid values.
double drawRandomValue(uint64_t& state, int32_t stepCount);

}  // namespace plomir
