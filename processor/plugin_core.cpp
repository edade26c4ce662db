/*
 * Keeps the parameter values and the shape in step between a saved state, the shared value arrays
 * and the engine. A loaded chunk is decoded, snapped and written by storeLoadedState, and
 * applyPendingState later copies it into the engine; publishState carries the engine's values back
 * to currentValues, from which states are saved and new engines built. stateSeq and appliedSeq
 * tell whether a loaded state is complete and still to be taken.
 */
#include "processor/plugin_core.h"

#include "engine/control_update.h"
#include "engine/material_engine.h"
#include "params/param_table.h"

namespace plomir {

namespace {

// The shape's ten values follow from here: 20 to 27 are the cells, 28 the bend position, 29 the
// bend velocity. writeShape and publishState must agree on this order.
constexpr int kShapeOffset = 20;

void writeShape(ShapeState& shape, const double* v) {
  for (int k = 0; k < 8; ++k) shape.cells[k] = v[k];
  shape.bendPosition = v[8];
  shape.bendVelocity = v[9];
}

}  // namespace

void initPluginCore(PluginCore& c) {
  c.stateSeq.store(0);
  for (int k = 0; k < kStateValueCount; ++k) {
    c.currentValues.values[k] = 0.0;
    c.pendingValues.values[k] = 0.0;
  }
  for (uint32_t id = 0; id < kEditableParamCount; ++id) c.currentValues.values[id] = kMaterialPresets[0].values[id];
  c.appliedSeq = 0;
  c.engine = nullptr;
  c.sampleRate = 48000.0;
  c.maxBlockSize = 0;
  c.channelCount = 2;
  c.inputActive = true;
  c.outputActive = true;
}

bool ensureEngine(PluginCore& c) {
  if (c.engine) return true;
  MaterialEngine* e = createMaterialEngine();
  if (!e) return false;
  c.engine = e;
  double v[kStateValueCount];
  for (int k = 0; k < kStateValueCount; ++k) v[k] = loadStateValue(c.currentValues.values[k]);
  // currentValues may hold values a flush wrote without an engine; they are
  // snapped here as any incoming change would be.
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    const double s = snapParamValue(id, v[id]);
    e->target[id] = s;
    e->smoothed[id] = s;
  }
  writeShape(e->shape, v + kShapeOffset);
  refreshFrameCoefficients(*e);
  // currentValues already holds what storeLoadedState last wrote, so that state counts as applied
  // and applyPendingState will not copy it again.
  c.appliedSeq = c.stateSeq.load();
  return true;
}

void dropEngine(PluginCore& c) {
  if (c.engine) destroyMaterialEngine(c.engine);
  c.engine = nullptr;
}

// ensureEngine comes first because it alone can fail, before the rate or block size has changed.
bool prepareCore(PluginCore& c, double rate, int32_t maxBlockSize) {
  if (!ensureEngine(c)) return false;
  c.sampleRate = rate;
  c.maxBlockSize = maxBlockSize;
  applyPendingState(c);
  setSampleRate(*c.engine, rate);
  return true;
}

void startCoreProcessing(PluginCore& c) {
  applyPendingState(c);
  resetForProcessing(*c.engine);
}

void applyPendingState(PluginCore& c) {
  const int32_t seq = c.stateSeq.load();
  if ((seq & 1) != 0 || seq == c.appliedSeq || !c.engine) return;
  double snapshot[kStateValueCount];
  for (int k = 0; k < kStateValueCount; ++k) snapshot[k] = loadStateValue(c.pendingValues.values[k]);
  // A changed counter means a new copy began during the reading, so the snapshot may mix two
  // states. It is dropped before the engine is touched, and appliedSeq stays, so a later call
  // tries again.
  if (c.stateSeq.load() != seq) return;
  MaterialEngine& e = *c.engine;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    e.target[id] = snapshot[id];
    e.smoothed[id] = snapshot[id];
  }
  writeShape(e.shape, snapshot + kShapeOffset);
  refreshFrameCoefficients(e);
  c.appliedSeq = seq;
}

void publishState(PluginCore& c) {
  const MaterialEngine& e = *c.engine;
  double* out = c.currentValues.values;
  // The target is published, not the smoothed value, so a saved state holds what was set.
  for (uint32_t id = 0; id < kEditableParamCount; ++id) storeStateValue(out[id], e.target[id]);
  for (int k = 0; k < 8; ++k) storeStateValue(out[kShapeOffset + k], e.shape.cells[k]);
  storeStateValue(out[kShapeOffset + 8], e.shape.bendPosition);
  storeStateValue(out[kShapeOffset + 9], e.shape.bendVelocity);
}

// The counter goes from, say, 2 to 3 during the copy and to 4 after it; a reader with appliedSeq 2
// skips 3 and takes 4. Two overlapping writers would make it even mid-copy, so there must be just
// one.
void storeLoadedState(PluginCore& c, const StateValues& loaded) {
  c.stateSeq.fetch_add(1);
  for (int k = 0; k < kStateValueCount; ++k) {
    storeStateValue(c.pendingValues.values[k], loaded.values[k]);
    storeStateValue(c.currentValues.values[k], loaded.values[k]);
  }
  c.stateSeq.fetch_add(1);
}

void copyCurrentState(const PluginCore& c, StateValues& out) {
  for (int k = 0; k < kStateValueCount; ++k) out.values[k] = loadStateValue(c.currentValues.values[k]);
}

bool loadStateBytes(PluginCore& c, const uint8_t* bytes, size_t size) {
  StateValues loaded;
  if (!decodeStateChunk(bytes, size, loaded)) return false;
  // Snapped here rather than in the engine, so that the engine and a saved
  // state see the same values whether the chunk arrives before activation or
  // while blocks run.
  snapParamValues(loaded.values);
  storeLoadedState(c, loaded);
  return true;
}

void saveStateBytes(const PluginCore& c, uint8_t (&bytes)[kStateChunkSize]) {
  StateValues snapshot;
  copyCurrentState(c, snapshot);
  encodeStateChunk(snapshot, bytes);
}

}  // namespace plomir
