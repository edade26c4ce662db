/*
 * Turns a block's host events into per-parameter lanes without copying them. The constructor walks
 * the list once to count each lane's events, note where they lie and work out the modulation left
 * at the block's end. point() then finds a lane's events again by walking the same list from a
 * cursor, so reading points in order stays cheap. Both walks use eventAt to choose events and take
 * to turn one into a value, which keeps counts and points in agreement.
 */
#include "clap/clap_event_lanes.h"

#include "clap/clap_params.h"
#include "module/numerics.h"

namespace plomir {

namespace {

// No real host sends this many events in one block; the bound keeps a list
// whose size lies from stalling the audio thread.
constexpr uint32_t kMaxEvents = 1u << 16;

// A NaN fails both comparisons, so it is refused along with the infinities.
inline bool usable(double v) { return v < 1e300 && v > -1e300; }

// The range check comes first: it guards the table lookup and keeps ids usable as shift counts.
inline bool modulatable(uint32_t id) { return id < kEditableParamCount && kParamTable[id].stepCount == 0; }

}  // namespace

// Both pointers are kept and read again by point(), so the event list and the modulation must stay
// alive and unchanged as long as this object is used.
ClapEventLanes::ClapEventLanes(const clap::InputEvents* events, const ClapModulation* modulation, uint32_t lead)
    : events_(events), modulation_(modulation), size_(0), laneCount_(0), lanes_{}, after_{} {
  if (modulation) after_ = *modulation;
  int32_t laneOf[kEditableParamCount];
  for (int32_t& l : laneOf) l = -1;
  auto open = [this, &laneOf](uint32_t id, uint32_t pos) -> Lane& {
    int32_t& l = laneOf[id];
    if (l < 0) {
      l = laneCount_++;
      lanes_[l] = Lane{id, 0, false, pos, pos, kNone, -1, pos, 0.0, 0.0, 0.0};
    }
    return lanes_[l];
  };
  // Lead lanes open before any event is read, so they come first, and each already counts its
  // extra point at frame 0.
  if (modulation) {
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      if (((lead >> id) & 1u) == 0 || !modulatable(id)) continue;
      Lane& l = open(id, 0);
      l.lead = true;
      l.count = 1;
    }
  }
  if (events && events->size && events->get) {
    size_ = events->size(events);
    if (size_ > kMaxEvents) size_ = kMaxEvents;
  }
  for (uint32_t i = 0; i < size_; ++i) {
    uint32_t id = 0;
    const clap::EventHeader* h = eventAt(i, id);
    if (!h) continue;
    Lane& l = open(id, i);
    // A lead lane's count of 1 is only its extra point, so this is its first real event. With
    // events at 4 and 9 such a lane ends with count 3, first 4 and last 9.
    if (l.count == 0 || (l.lead && l.count == 1)) l.first = i;
    l.count += 1;
    l.last = i;
    if (h->type == clap::kEventParamValue) l.lastValue = i;
    if (modulation) take(h, id, after_.base[id], after_.amount[id]);
  }
  if (modulation) {
    after_.mask = 0;
    for (uint32_t id = 0; id < kEditableParamCount; ++id)
      if (modulatable(id) && after_.amount[id] != 0.0) after_.mask |= 1u << id;
  }
  for (int32_t k = 0; k < laneCount_; ++k) {
    Lane& l = lanes_[k];
    l.cursorPos = l.first;
    if (modulation) {
      l.cursorBase = modulation->base[l.id];
      l.cursorAmount = modulation->amount[l.id];
    }
  }
}

const clap::EventHeader* ClapEventLanes::eventAt(uint32_t i, uint32_t& id) const {
  const clap::EventHeader* h = events_->get(events_, i);
  if (!h || h->spaceId != clap::kCoreEventSpace) return nullptr;
  if (h->type == clap::kEventParamValue) {
    // The size is checked before the cast, so a short event is never read past its end.
    if (h->size < sizeof(clap::EventParamValue)) return nullptr;
    id = reinterpret_cast<const clap::EventParamValue*>(h)->paramId;
    return id < kEditableParamCount ? h : nullptr;
  }
  if (h->type == clap::kEventParamMod && modulation_) {
    if (h->size < sizeof(clap::EventParamMod)) return nullptr;
    id = reinterpret_cast<const clap::EventParamMod*>(h)->paramId;
    return modulatable(id) ? h : nullptr;
  }
  return nullptr;
}

double ClapEventLanes::take(const clap::EventHeader* h, uint32_t id, double& base, double& amount) const {
  if (h->type == clap::kEventParamMod) {
    const double a = reinterpret_cast<const clap::EventParamMod*>(h)->amount;
    // An amount that is no number moves nothing: the runner skips the point.
    if (!usable(a)) return a;
    amount = a;
    return base + amount;
  }
  const double v = clapToNormalized(id, reinterpret_cast<const clap::EventParamValue*>(h)->value);
  // Without modulation, for a stepped parameter or for an unusable number, the value passes
  // through and base stays as it was.
  if (!modulation_ || !modulatable(id) || !usable(v)) return v;
  // Only the base is clamped, not the sum: a normalized value of 0.9 under an amount of 0.3 gives
  // a point of 1.2.
  base = clamp01(v);
  return base + amount;
}

bool ClapEventLanes::lastFrameOf(uint32_t id, uint32_t& frame) const {
  for (int32_t k = 0; k < laneCount_; ++k) {
    // A lane with only modulation or a lead point has no value event, so events_ is not touched
    // for it.
    if (lanes_[k].id != id || lanes_[k].lastValue == kNone) continue;
    frame = events_->get(events_, lanes_[k].lastValue)->time;
    return true;
  }
  return false;
}

int32_t ClapEventLanes::laneCount() { return laneCount_; }

bool ClapEventLanes::lane(int32_t lane, uint32_t& id, int32_t& pointCount) {
  if (lane < 0 || lane >= laneCount_) return false;
  id = lanes_[lane].id;
  pointCount = lanes_[lane].count;
  return true;
}

bool ClapEventLanes::point(int32_t lane, int32_t index, int32_t& frame, double& value) {
  if (lane < 0 || lane >= laneCount_) return false;
  Lane& l = lanes_[lane];
  if (index < 0 || index >= l.count) return false;
  if (l.lead && index == 0) {
    frame = 0;
    value = modulation_->base[l.id] + modulation_->amount[l.id];
    return true;
  }
  const int32_t firstEvent = l.lead ? 1 : 0;
  // The cursor only moves forward, because each point depends on the events before it; an earlier
  // index means replaying the lane.
  if (index < l.cursorIndex || l.cursorIndex < firstEvent) {
    // From the lane's first event, with the values the block started with.
    l.cursorIndex = firstEvent - 1;
    l.cursorPos = l.first;
    if (modulation_) {
      l.cursorBase = modulation_->base[l.id];
      l.cursorAmount = modulation_->amount[l.id];
    }
  }
  uint32_t pos = l.cursorIndex < firstEvent ? l.first : l.cursorPos + 1;
  // Worked on as copies, so a failed search leaves the cursor where it was.
  double base = l.cursorBase;
  double amount = l.cursorAmount;
  double v = 0.0;
  const clap::EventHeader* h = nullptr;
  int32_t k = l.cursorIndex;
  if (k == index) {
    // The point asked for again: the cursor's own event.
    uint32_t id = 0;
    h = eventAt(l.cursorPos, id);
    if (!h || id != l.id) return false;
    frame = h->time > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(h->time);
    value = l.lastPoint;
    return true;
  }
  // Other lanes' events are stepped over. With this lane's events at 2, 5 and 7 and the cursor on
  // the first, index 2 starts at position 3, takes 5 as point 1 and stops at 7.
  for (; pos <= l.last; ++pos) {
    uint32_t id = 0;
    h = eventAt(pos, id);
    if (!h || id != l.id) continue;
    v = take(h, id, base, amount);
    if (++k == index) break;
  }
  if (k != index || !h) return false;
  l.cursorIndex = k;
  l.cursorPos = pos;
  l.cursorBase = base;
  l.cursorAmount = amount;
  l.lastPoint = v;
  // A time beyond the signed range is held at its maximum instead of turning negative.
  frame = h->time > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(h->time);
  value = v;
  return true;
}

}  // namespace plomir
