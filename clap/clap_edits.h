#pragma once

#include <atomic>
#include <cstdint>

#include "clap/clap_abi.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "processor/block_runner.h"

namespace plomir {

// The editor's edits on their way from the main thread to the next process or
// flush call, which tells the host (gesture begin, value, gesture end) and
// hands the values to the core. One writer (the main thread), one reader.
enum EditKind : uint32_t { kEditBegin, kEditValue, kEditEnd };

struct EditRecord {
  uint32_t kind;
  uint32_t id;
  double value;  // normalized
};

inline constexpr uint32_t kEditQueueSize = 1024;

struct EditQueue {
  EditRecord records[kEditQueueSize];
  std::atomic<uint32_t> written;  // records pushed so far, wrapping
  std::atomic<uint32_t> taken;    // records taken so far, wrapping
  // The write position when the main thread last loaded a state: the records
  // below it were made before the load, which replaced what they set.
  std::atomic<uint32_t> loadedAt;
};

// False, with nothing queued, when the queue is full.
bool pushEdit(EditQueue& q, const EditRecord& r);
// True once every record pushed up to position `written` has been taken.
inline bool editsTaken(const EditQueue& q, uint32_t written) {
  return static_cast<int32_t>(q.taken.load(std::memory_order_acquire) - written) >= 0;
}
// How many of the records from position `from` to `end` came before the load
// at `loadedAt`; none when that load is older than `from`.
inline uint32_t recordsBeforeLoad(uint32_t from, uint32_t end, uint32_t loadedAt) {
  const uint32_t n = loadedAt - from;
  return n <= end - from ? n : 0;
}
// Called by the main thread as it loads a state, before the core holds it:
// the edits queued so far set no values any more, and the host hears only
// their gestures, which the editor may still hold open.
inline void editsGiveWayToLoad(EditQueue& q) {
  q.loadedAt.store(q.written.load(std::memory_order_relaxed), std::memory_order_release);
}
// True when the record pushed just below position `written` (not yet taken)
// came before the last state load.
bool editBeforeLoad(const EditQueue& q, uint32_t written);

// The values of the edits taken in one call: a lane per parameter holding its
// last value, at frame 0.
class EditLanes final : public ChangeSource {
 public:
  EditLanes() : count_(0), end_(0) {}
  // Takes every queued record: each goes to the host as an output event at
  // frame 0, each value into the lanes. The records stay queued until
  // release, so that every record a main-thread reader finds released is in
  // the core already.
  void take(const EditQueue& q, const clap::OutputEvents* out);
  // After the core holds the values taken: the records leave the queue.
  void release(EditQueue& q) const { q.taken.store(end_, std::memory_order_release); }
  // The main thread's look at the records no call has taken yet, values only:
  // it may read them, as only the main thread moves the write position.
  void peek(const EditQueue& q);

  int32_t laneCount() override { return count_; }
  bool lane(int32_t lane, uint32_t& id, int32_t& pointCount) override;
  bool point(int32_t lane, int32_t index, int32_t& frame, double& value) override;

 private:
  void collect(const EditQueue& q, const clap::OutputEvents* out);

  int32_t count_;
  uint32_t end_;
  uint32_t ids_[kEditableParamCount];
  double values_[kEditableParamCount];
};

// Folds edits peeked from the queue into values (the state as the host sees
// it) with the rules the core applies when it takes them: a new material
// recalls its values and starts flat, then the other values land on top,
// snapped; with an engine, a Repair Now change flattens the material too.
// Peeked before values were read, every record already released is in values,
// and folding a record a second time gives the same values.
void foldEdits(EditLanes& peeked, bool withEngine, StateValues& values);

}  // namespace plomir
