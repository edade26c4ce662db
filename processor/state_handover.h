#pragma once

#include <atomic>

#include "processor/material_processor.h"

namespace plomir {

// currentValues and pendingValues are shared by the main and the audio
// thread; each double is moved whole with one relaxed atomic access, and the
// stateSeq counter orders the copies.
inline double loadStateValue(const double& slot) {
  return std::atomic_ref<double>(const_cast<double&>(slot)).load(std::memory_order_relaxed);
}

inline void storeStateValue(double& slot, double v) {
  std::atomic_ref<double>(slot).store(v, std::memory_order_relaxed);
}

// Gives the processor an engine built from currentValues; false when memory
// runs out.
bool ensureEngine(MaterialProcessor& p);
// Takes a state stored by setState over into the engine, unless a copy is
// under way or there is nothing new; never waits.
void applyPendingState(MaterialProcessor& p);
// Copies the engine's targets and shape into currentValues for getState.
void publishState(MaterialProcessor& p);
// The writing side of the hand-over, used by setState.
void storeLoadedState(MaterialProcessor& p, const StateValues& loaded);
// A whole snapshot of currentValues, one double at a time.
void copyCurrentState(const MaterialProcessor& p, StateValues& out);

}  // namespace plomir
