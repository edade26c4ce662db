#include "clap/clap_event_lanes.h"

#include "clap/clap_params.h"

namespace plomir {

namespace {

// No real host sends this many events in one block; the bound keeps a list
// whose size lies from stalling the audio thread.
constexpr uint32_t kMaxEvents = 1u << 16;

}  // namespace

ClapEventLanes::ClapEventLanes(const clap::InputEvents* events)
    : events_(events), size_(0), laneCount_(0), lanes_{} {
  if (!events || !events->size || !events->get) return;
  size_ = events->size(events);
  if (size_ > kMaxEvents) size_ = kMaxEvents;
  int32_t laneOf[kEditableParamCount];
  for (int32_t& l : laneOf) l = -1;
  for (uint32_t i = 0; i < size_; ++i) {
    const clap::EventParamValue* ev = valueEventAt(i);
    if (!ev) continue;
    int32_t& l = laneOf[ev->paramId];
    if (l < 0) {
      l = laneCount_++;
      lanes_[l] = Lane{ev->paramId, 0, i, i, i, 0};
    }
    lanes_[l].count += 1;
    lanes_[l].last = i;
  }
}

const clap::EventParamValue* ClapEventLanes::valueEventAt(uint32_t i) const {
  const clap::EventHeader* h = events_->get(events_, i);
  if (!h || h->spaceId != clap::kCoreEventSpace || h->type != clap::kEventParamValue ||
      h->size < sizeof(clap::EventParamValue)) {
    return nullptr;
  }
  const auto* ev = reinterpret_cast<const clap::EventParamValue*>(h);
  return ev->paramId < kEditableParamCount ? ev : nullptr;
}

bool ClapEventLanes::lastFrameOf(uint32_t id, uint32_t& frame) const {
  for (int32_t k = 0; k < laneCount_; ++k) {
    if (lanes_[k].id != id) continue;
    const clap::EventParamValue* ev = valueEventAt(lanes_[k].last);
    if (!ev) return false;
    frame = ev->header.time;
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
  uint32_t pos;
  if (index == l.count - 1) {
    pos = l.last;
  } else {
    if (index < l.cursorIndex) {
      l.cursorIndex = 0;
      l.cursorPos = l.first;
    }
    pos = l.cursorPos;
    int32_t k = l.cursorIndex;
    while (k < index && pos < l.last) {
      ++pos;
      const clap::EventParamValue* ev = valueEventAt(pos);
      if (ev && ev->paramId == l.id) ++k;
    }
    if (k != index) return false;
    l.cursorIndex = k;
    l.cursorPos = pos;
  }
  const clap::EventParamValue* ev = valueEventAt(pos);
  if (!ev || ev->paramId != l.id) return false;
  frame = ev->header.time > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ev->header.time);
  value = clapToNormalized(l.id, ev->value);
  return true;
}

}  // namespace plomir
