/*
 * Carries the editor's edits to the host and the core through a lock-free ring, and lets the main
 * thread see what still waits there. pushEdit appends records; take and peek both run collect,
 * which reduces the waiting ones to a lane per parameter, and foldEdits lays peeked lanes over
 * state values. Positions are wrapping counters, compared only by unsigned differences. Values
 * queued before a state load are dropped, while their gestures still reach the host.
 */
#include "clap/clap_edits.h"

#include "clap/clap_params.h"

namespace plomir {

bool pushEdit(EditQueue& q, const EditRecord& r) {
  const uint32_t w = q.written.load(std::memory_order_relaxed);
  // The difference holds across the wrap: w = 3 with taken = 4294967290 means 9 waiting records.
  // The acquire pairs with release(), so a slot is reused only after the reader is done with it.
  if (w - q.taken.load(std::memory_order_acquire) >= kEditQueueSize) return false;
  q.records[w % kEditQueueSize] = r;
  // Publishes the record: a reader that sees the new position also sees the slot filled above.
  q.written.store(w + 1, std::memory_order_release);
  return true;
}

void EditLanes::take(const EditQueue& q, const clap::OutputEvents* out) { collect(q, out); }

void EditLanes::peek(const EditQueue& q) { collect(q, nullptr); }

bool editBeforeLoad(const EditQueue& q, uint32_t written) {
  // The load position first: every write position read after it is at or
  // past it.
  const uint32_t loadedAt = q.loadedAt.load(std::memory_order_acquire);
  const uint32_t end = q.written.load(std::memory_order_acquire);
  const uint32_t t = q.taken.load(std::memory_order_acquire);
  // With taken 5 and a load at 8, three records are old: position 8 gives 3 <= 3, true, and
  // position 9 gives 4 <= 3, false.
  return written - t <= recordsBeforeLoad(t, end, loadedAt);
}

void EditLanes::collect(const EditQueue& q, const clap::OutputEvents* out) {
  // Read before the write position; a load position past `end` would make recordsBeforeLoad return
  // 0 and revive replaced values.
  const uint32_t loadedAt = q.loadedAt.load(std::memory_order_acquire);
  const uint32_t end = q.written.load(std::memory_order_acquire);
  uint32_t t = q.taken.load(std::memory_order_acquire);
  uint32_t beforeLoad = recordsBeforeLoad(t, end, loadedAt);
  for (; t != end; ++t) {
    const EditRecord r = q.records[t % kEditQueueSize];
    const bool replaced = beforeLoad > 0;
    // Counted before the id check, since skipped records take up positions too.
    if (replaced) --beforeLoad;
    if (r.id >= kEditableParamCount) continue;
    if (out && out->tryPush && !(replaced && r.kind == kEditValue)) {
      if (r.kind == kEditValue) {
        clap::EventParamValue ev{};
        ev.header = {sizeof(ev), 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
        ev.paramId = r.id;
        ev.noteId = -1;
        ev.portIndex = -1;
        ev.channel = -1;
        ev.key = -1;
        ev.value = normalizedToClap(r.id, r.value);
        out->tryPush(out, &ev.header);
      } else {
        clap::EventParamGesture ev{};
        const uint16_t type = r.kind == kEditBegin ? clap::kEventParamGestureBegin : clap::kEventParamGestureEnd;
        ev.header = {sizeof(ev), 0, clap::kCoreEventSpace, type, 0};
        ev.paramId = r.id;
        out->tryPush(out, &ev.header);
      }
    }
    if (r.kind != kEditValue || replaced) continue;
    int32_t k = 0;
    while (k < count_ && ids_[k] != r.id) ++k;
    // Ids are distinct and below kEditableParamCount, so the arrays cannot overflow.
    if (k == count_) ids_[count_++] = r.id;
    values_[k] = r.value;
  }
  end_ = t;
}

bool EditLanes::lane(int32_t lane, uint32_t& id, int32_t& pointCount) {
  if (lane < 0 || lane >= count_) return false;
  id = ids_[lane];
  pointCount = 1;
  return true;
}

bool EditLanes::point(int32_t lane, int32_t index, int32_t& frame, double& value) {
  if (lane < 0 || lane >= count_ || index != 0) return false;
  frame = 0;
  value = values_[lane];
  return true;
}

void foldEdits(EditLanes& lanes, bool withEngine, StateValues& values) {
  double* v = values.values;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t k = 0; k < lanes.laneCount(); ++k) {
      uint32_t id = 0;
      int32_t count = 0;
      int32_t frame = 0;
      double value = 0.0;
      if (!lanes.lane(k, id, count) || !lanes.point(k, 0, frame, value)) continue;
      // The first pass takes only the material, whose preset would otherwise overwrite values
      // edited in the same batch.
      if ((id == kParamMaterialPreset) != (pass == 0)) continue;
      const double snapped = snapParamValue(id, value);
      // The material already selected is no new pick, and an unchanged
      // Repair Now repairs nothing.
      const bool flattens = id == kParamMaterialPreset || (withEngine && id == kParamRepairNow);
      if (flattens && snapped != v[id]) {
        for (int s = static_cast<int>(kEditableParamCount); s < kStateValueCount; ++s) v[s] = 0.0;
      }
      if (id == kParamMaterialPreset) {
        if (snapped != v[id]) applyMaterialPreset(v, presetIndexOf(snapped));
        continue;
      }
      v[id] = snapped;
    }
  }
}

}  // namespace plomir
