#include "engine/material_engine.h"

#include <new>

#include "module/memory.h"
#include "params/param_table.h"

namespace plomir {

namespace {

void clearShape(MaterialEngine& e) {
  for (double& c : e.shape.cells) c = 0.0;
  e.shape.bendPosition = 0.0;
  e.shape.bendVelocity = 0.0;
}

void settleGlides(MaterialEngine& e) {
  for (int n = 0; n < 20; ++n) e.smoothed[n] = e.target[n];
}

}  // namespace

MaterialEngine* createMaterialEngine() {
  void* block = allocZeroed(sizeof(MaterialEngine));
  if (!block) return nullptr;
  // Every field is plain data, so the zero-filled block already is the
  // zeroed record, its lines cleared; placement new only starts its lifetime.
  auto* e = new (block) MaterialEngine;
  for (int n = 0; n < 20; ++n) e->target[n] = kMaterialPresets[0].values[n];
  settleGlides(*e);
  e->sampleRate = 48000.0;
  controlUpdate(*e, true);
  return e;
}

void destroyMaterialEngine(MaterialEngine* engine) {
  if (!engine) return;
  engine->~MaterialEngine();
  freeBlock(engine);
}

void clearBuffers(MaterialEngine& e) {
  if (e.linesWritten) {
    for (auto& channel : e.lines)
      for (auto& line : channel)
        for (float& s : line) s = 0.0f;
    e.linesWritten = false;
  }
  e.dirtyFrames = 0;
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 8; ++k) e.loopState[k][c] = 0.0;
    e.lowState[c] = 0.0;
    e.dcInput[c] = 0.0;
    e.dcState[c] = 0.0;
  }
  e.writeIndex = 0;
  e.sampleCounter = 0;
  e.lfoPhase = 0.0;
  e.envelope = 0.0;
}

void setSampleRate(MaterialEngine& e, double rate) {
  double r = rate;
  if (!(r >= 8000.0)) r = 8000.0;
  if (r > 192000.0) r = 192000.0;
  e.sampleRate = r;
  clearBuffers(e);
  settleGlides(e);
  controlUpdate(e, true);
}

void resetForProcessing(MaterialEngine& e) {
  clearBuffers(e);
  if (e.target[kParamHoldShape] < 0.5) clearShape(e);
  settleGlides(e);
  controlUpdate(e, true);
}

void setEngineParam(MaterialEngine& e, uint32_t id, double x) {
  if (id > 19) return;
  const double v = snapParamValue(id, x);
  if (id == kParamRepairNow) {
    // Either edge of the switch repairs, so a host toggling it back and forth
    // repairs every time.
    if (v != e.target[kParamRepairNow]) clearShape(e);
    e.target[kParamRepairNow] = v;
    return;
  }
  if (id == kParamMaterialPreset) {
    // The material already selected is no new pick: a host playing an
    // automation lane sends its value again on every cycle, and a recall
    // each time would undo every other edit and keep the material from ever
    // bending or cracking.
    if (v == e.target[kParamMaterialPreset]) return;
    applyMaterialPreset(e.target, presetIndexOf(v));
    clearShape(e);
    return;
  }
  e.target[id] = v;
}

}  // namespace plomir
