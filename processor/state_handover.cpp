/*
 * Carries parameter values and shape between the engine and two shared arrays. Loading a state
 * fills both arrays between two steps of stateSeq, so the count is odd while the copy runs.
 * applyPendingState takes pendingValues into the engine once per count, which appliedSeq
 * remembers; publishState sends the engine's values back through currentValues.
 */
#include "processor/state_handover.h"

#include "engine/control_update.h"
#include "engine/material_engine.h"
#include "params/param_table.h"

namespace plomir {

namespace {

// Slots 20 to 27 hold the eight cells, 28 the bend position, 29 the bend velocity.
constexpr int kShapeOffset = 20;

void writeShape(ShapeState& shape, const double* v) {
  for (int k = 0; k < 8; ++k) shape.cells[k] = v[k];
  shape.bendPosition = v[8];
  shape.bendVelocity = v[9];
}

}  // namespace

bool ensureEngine(MaterialProcessor& p) {
  if (p.engine) return true;
  MaterialEngine* e = createMaterialEngine();
  if (!e) return false;
  p.engine = e;
  double v[kStateValueCount];
  for (int k = 0; k < kStateValueCount; ++k) v[k] = loadStateValue(p.currentValues.values[k]);
  // currentValues may hold values a flush wrote without an engine; they are
  // snapped here as any incoming change would be.
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    const double s = snapParamValue(id, v[id]);
    e->target[id] = s;
    // Equal to the target, so the engine starts at the value with nothing left to smooth.
    e->smoothed[id] = s;
  }
  writeShape(e->shape, v + kShapeOffset);
  refreshFrameCoefficients(*e);
  p.appliedSeq = p.stateSeq.load();
  return true;
}

void applyPendingState(MaterialProcessor& p) {
  const int32_t seq = p.stateSeq.load();
  if ((seq & 1) != 0 || seq == p.appliedSeq || !p.engine) return;
  double snapshot[kStateValueCount];
  for (int k = 0; k < kStateValueCount; ++k) snapshot[k] = loadStateValue(p.pendingValues.values[k]);
  // A changed count means the snapshot may mix two states. It is dropped and appliedSeq stays, so
  // a later call tries again.
  if (p.stateSeq.load() != seq) return;
  MaterialEngine& e = *p.engine;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) {
    e.target[id] = snapshot[id];
    e.smoothed[id] = snapshot[id];
  }
  writeShape(e.shape, snapshot + kShapeOffset);
  refreshFrameCoefficients(e);
  p.appliedSeq = seq;
}

// Needs an engine in place: p.engine is dereferenced without a check.
void publishState(MaterialProcessor& p) {
  const MaterialEngine& e = *p.engine;
  double* out = p.currentValues.values;
  for (uint32_t id = 0; id < kEditableParamCount; ++id) storeStateValue(out[id], e.target[id]);
  for (int k = 0; k < 8; ++k) storeStateValue(out[kShapeOffset + k], e.shape.cells[k]);
  storeStateValue(out[kShapeOffset + 8], e.shape.bendPosition);
  storeStateValue(out[kShapeOffset + 9], e.shape.bendVelocity);
}

void storeLoadedState(MaterialProcessor& p, const StateValues& loaded) {
  p.stateSeq.fetch_add(1);
  for (int k = 0; k < kStateValueCount; ++k) {
    storeStateValue(p.pendingValues.values[k], loaded.values[k]);
    // Lets copyCurrentState return the loaded state before the engine has taken it.
    storeStateValue(p.currentValues.values[k], loaded.values[k]);
  }
  p.stateSeq.fetch_add(1);
}

void copyCurrentState(const MaterialProcessor& p, StateValues& out) {
  for (int k = 0; k < kStateValueCount; ++k) out.values[k] = loadStateValue(p.currentValues.values[k]);
}

}  // namespace plomir
