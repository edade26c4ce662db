#pragma once

// A change source written for the tests, and a core to run blocks on.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/material_engine.h"
#include "processor/block_runner.h"
#include "processor/plugin_core.h"

namespace plomir::test {

struct LanePoint {
  int32_t frame;
  double value;
};

struct Lane {
  uint32_t id;
  std::vector<LanePoint> points;
  bool refused = false;  // lane() answers false
  int32_t endsAt = -1;   // point() answers false from this index on
};

// Counts the point reads of lanes it never reported usable.
class Lanes final : public ChangeSource {
 public:
  explicit Lanes(std::vector<Lane> list) : lanes_(std::move(list)) {}

  int32_t laneCount() override { return static_cast<int32_t>(lanes_.size()); }
  bool lane(int32_t index, uint32_t& id, int32_t& pointCount) override {
    const Lane& l = lanes_[static_cast<size_t>(index)];
    id = l.id;
    pointCount = static_cast<int32_t>(l.points.size());
    if (!l.refused) reported_.push_back(index);
    return !l.refused;
  }
  bool point(int32_t index, int32_t k, int32_t& frame, double& value) override {
    bool known = false;
    for (int32_t r : reported_) known = known || r == index;
    if (!known) ++unreportedReads;
    const Lane& l = lanes_[static_cast<size_t>(index)];
    if (l.endsAt >= 0 && k >= l.endsAt) return false;
    frame = l.points[static_cast<size_t>(k)].frame;
    value = l.points[static_cast<size_t>(k)].value;
    return true;
  }

  int unreportedReads = 0;

 private:
  std::vector<Lane> lanes_;
  std::vector<int32_t> reported_;
};

// A core with an engine at 48 kHz, ready to render.
struct Core {
  PluginCore core;
  Core() {
    initPluginCore(core);
    EXPECT_TRUE(ensureEngine(core));
    setSampleRate(*core.engine, 48000.0);
    resetForProcessing(*core.engine);
  }
  ~Core() { dropEngine(core); }
};

}  // namespace plomir::test
