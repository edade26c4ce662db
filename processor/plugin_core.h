#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "params/state_chunk.h"

namespace plomir {

struct MaterialEngine;

// The state every format's plug-in object keeps: the values a host saves and
// sees, the hand-over of a loaded state to the audio thread, and the engine.
// Plain data, so that it may live in a zero-filled block; initPluginCore
// gives it its starting values.
struct PluginCore {
  // Odd while storeLoadedState copies into pendingValues and currentValues.
  std::atomic<int32_t> stateSeq;
  // Shared between the main and the audio thread: every double of these two is
  // only ever touched through loadStateValue / storeStateValue.
  StateValues currentValues;
  StateValues pendingValues;
  int32_t appliedSeq;
  MaterialEngine* engine;  // null until ensureEngine
  double sampleRate;
  int32_t maxBlockSize;
  int32_t channelCount;  // 1 or 2
  bool inputActive;
  bool outputActive;
};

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

// Preset 0's values, a flat shape, no engine, 48 kHz, stereo, both buses on.
void initPluginCore(PluginCore& c);
// Gives the core an engine built from currentValues; false when memory runs
// out.
bool ensureEngine(PluginCore& c);
void dropEngine(PluginCore& c);
// What a format does once the host fixes the sample rate (8000 to 192000 Hz)
// and the largest block: an engine made if there is none, a loaded state taken
// over, the engine tuned to the rate and cleared. False when memory runs out,
// with nothing changed.
bool prepareCore(PluginCore& c, double rate, int32_t maxBlockSize);
// Before the first block of a run: a loaded state taken over, the buffers
// cleared, the shape kept only with Hold Shape on. Needs the engine.
void startCoreProcessing(PluginCore& c);
// Takes a state stored by storeLoadedState over into the engine, unless a copy
// is under way or there is nothing new; never waits.
void applyPendingState(PluginCore& c);
// Copies the engine's targets and shape into currentValues, where the main
// thread reads them.
void publishState(PluginCore& c);
// The writing side of the hand-over (main thread).
void storeLoadedState(PluginCore& c, const StateValues& loaded);
// A whole snapshot of currentValues, one double at a time.
void copyCurrentState(const PluginCore& c, StateValues& out);

// A saved chunk: validated whole, its parameters snapped to what a change
// could set, then handed over. False, with nothing changed, for a chunk that
// is not valid.
bool loadStateBytes(PluginCore& c, const uint8_t* bytes, size_t size);
void saveStateBytes(const PluginCore& c, uint8_t (&bytes)[kStateChunkSize]);

}  // namespace plomir
