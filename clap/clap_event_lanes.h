#pragma once

#include <cstdint>

#include "clap/clap_abi.h"
#include "params/param_table.h"
#include "processor/block_runner.h"

namespace plomir {

// A block's CLAP input events as the runner's lanes: one lane per parameter
// that has value events, in the order the parameters first appear, its points
// the events in list order (hosts sort them by time). Built on the stack per
// block; it allocates nothing and reads the host's list only.
class ClapEventLanes final : public ChangeSource {
 public:
  explicit ClapEventLanes(const clap::InputEvents* events);

  int32_t laneCount() override;
  bool lane(int32_t lane, uint32_t& id, int32_t& pointCount) override;
  bool point(int32_t lane, int32_t index, int32_t& frame, double& value) override;

  // The frame of the last value event of id, false when there is none.
  bool lastFrameOf(uint32_t id, uint32_t& frame) const;

  // The value event at position i of the host's list, or null.
  const clap::EventParamValue* valueEventAt(uint32_t i) const;

 private:
  struct Lane {
    uint32_t id;
    int32_t count;
    uint32_t first;
    uint32_t last;
    // The position of point `cursorIndex`, so that a walk in order costs one
    // step per point.
    uint32_t cursorPos;
    int32_t cursorIndex;
  };
  const clap::InputEvents* events_;
  uint32_t size_;
  int32_t laneCount_;
  Lane lanes_[kEditableParamCount];
};

}  // namespace plomir
