#pragma once

#include <atomic>

#include "processor/material_processor.h"

namespace plomir {

// currentValues and pendingValues are shared by the main and the audio
// thread; each double is moved whole with one atomic access, and the stateSeq
// counter orders the copies. A reader that sees a value from a copy under way
// also sees that copy's first counter step, since the value was stored with
// release after it and is loaded with acquire before the counter's re-check;
// on x86 both are plain moves.
inline double loadStateValue(const double& slot) {
  return std::atomic_ref<double>(const_cast<double&>(slot)).load(std::memory_order_acquire);
}

inline void storeStateValue(double& slot, double v) {
  std::atomic_ref<double>(slot).store(v, std::memory_order_release);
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
