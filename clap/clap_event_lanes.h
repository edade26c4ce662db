#pragma once

#include <cstdint>

#include "clap/clap_abi.h"
#include "params/param_table.h"
#include "processor/block_runner.h"

namespace plomir {

// Host modulation of the continuous parameters: the value the host set, the
// amount it modulates that value by, and a bit per parameter whose amount is
// not zero.
struct ClapModulation {
  double base[kEditableParamCount];
  double amount[kEditableParamCount];
  uint32_t mask;
};

// A block's CLAP input events as the runner's lanes: one lane per parameter
// with events, in the order the parameters first appear, its points the events
// in list order (hosts sort them by time). With modulation, a continuous
// parameter's points are its value plus its modulation amount at each value or
// modulation event, and `lead` parameters get a first point at frame 0 that
// applies their modulation again. Built on the stack per block; it allocates
// nothing and reads the host's list only.
class ClapEventLanes final : public ChangeSource {
 public:
  ClapEventLanes(const clap::InputEvents* events, const ClapModulation* modulation = nullptr, uint32_t lead = 0);

  int32_t laneCount() override;
  bool lane(int32_t lane, uint32_t& id, int32_t& pointCount) override;
  bool point(int32_t lane, int32_t index, int32_t& frame, double& value) override;

  // The frame of the last value event of id, false when there is none.
  bool lastFrameOf(uint32_t id, uint32_t& frame) const;
  // The modulation once every event of the block is taken.
  const ClapModulation& modulationAfter() const { return after_; }

 private:
  struct Lane {
    uint32_t id;
    int32_t count;
    bool lead;
    uint32_t first;
    uint32_t last;
    uint32_t lastValue;  // position of the last value event, or kNone
    // Point `cursorIndex` is the event at cursorPos, taken with the value and
    // amount below; a walk in order costs one step per point.
    int32_t cursorIndex;
    uint32_t cursorPos;
    double cursorBase;
    double cursorAmount;
    double lastPoint;  // the value of point cursorIndex
  };
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  const clap::EventHeader* eventAt(uint32_t i, uint32_t& id) const;
  // Takes the event into base and amount and gives the point it makes.
  double take(const clap::EventHeader* h, uint32_t id, double& base, double& amount) const;

  const clap::InputEvents* events_;
  const ClapModulation* modulation_;
  uint32_t size_;
  int32_t laneCount_;
  Lane lanes_[kEditableParamCount];
  ClapModulation after_;
};

}  // namespace plomir
