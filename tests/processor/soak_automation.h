#pragma once

// A host's automation of all twenty parameters, block by block: ramps drawn as
// several points per block, jumps (sometimes written as two points at one
// offset, the old value and then the new one), switches flipped at a sample,
// preset recalls. Points of a queue are sorted by offset, as hosts send them;
// the queues of a block come in no particular order. How busy the automation
// is changes from stretch to stretch, from none at all to a storm on every
// parameter in every block.

#include <algorithm>
#include <array>
#include <cstdint>

#include "params/param_table.h"
#include "tests/processor/host_doubles.h"
#include "tests/processor/soak_rng.h"

namespace plomir::test {

class HostAutomation {
 public:
  // Points a host sends per queue and block, at most.
  static constexpr int kMaxPoints = 16;

  explicit HostAutomation(uint64_t seed) : rng_(seed) {
    for (uint32_t id = 0; id < kEditableParamCount; ++id) lanes_[id].value = kMaterialPresets[0].values[id];
  }

  // Stretches with no automation at all when set to 0; negative leaves the
  // busyness to chance.
  double fixedIntensity = -1.0;
  int64_t pointsSent = 0;

  // A value the host could send for id: continuous values anywhere in [0, 1]
  // with the ends and the defaults (Output exactly 0 dB, Mix exactly 0) often,
  // switches flipped, a preset index on its grid.
  double freshValue(uint32_t id, double current) {
    if (id == kParamHoldShape || id == kParamRepairNow || id == kParamBypass) return current >= 0.5 ? 0.0 : 1.0;
    if (id == kParamMaterialPreset) return static_cast<double>(rng_.range(0, 7)) / 7.0;
    const double pick = rng_.unit();
    if (pick < 0.06) return 0.0;
    if (pick < 0.12) return 1.0;
    if (pick < 0.17) return kMaterialPresets[0].values[id];
    if (pick < 0.20 && id == kParamOutput) return 0.75;
    return rng_.unit();
  }

  // Adds this block's automation to changes, which must be empty and able to
  // hand out twenty queues.
  void fill(ParamChanges& changes, int32_t frames, double sampleRate) {
    nextStretch(frames, sampleRate);
    std::array<uint32_t, kEditableParamCount> order;
    for (uint32_t id = 0; id < kEditableParamCount; ++id) order[id] = id;
    for (uint32_t k = kEditableParamCount - 1; k > 0; --k)
      std::swap(order[k], order[static_cast<uint32_t>(rng_.range(0, static_cast<int32_t>(k)))]);
    for (uint32_t id : order) {
      count_ = 0;
      if (id >= kParamHoldShape && id <= kParamMaterialPreset) {
        switchPoints(id, frames, sampleRate);
      } else {
        continuousPoints(id, frames, sampleRate);
      }
      if (count_ == 0) continue;
      std::stable_sort(points_.begin(), points_.begin() + count_,
                       [](const Point& a, const Point& b) { return a.offset < b.offset; });
      Steinberg::int32 index = 0;
      Steinberg::Vst::IParamValueQueue* q = changes.addParameterData(id, index);
      if (!q) continue;
      for (int k = 0; k < count_; ++k) q->addPoint(points_[k].offset, points_[k].value, index);
      pointsSent += count_;
    }
  }

  // Every parameter at once, at the block's first sample: the values a host
  // sends when it restores a project through automation.
  void fillAll(ParamChanges& changes, double (&values)[kEditableParamCount]) {
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      lanes_[id].value = values[id];
      lanes_[id].rampLength = 0;
      Steinberg::int32 index = 0;
      Steinberg::Vst::IParamValueQueue* q = changes.addParameterData(id, index);
      if (q) q->addPoint(0, values[id], index);
    }
    pointsSent += kEditableParamCount;
  }

 private:
  struct Lane {
    double value = 0.0;  // what the host sent last, or where its ramp stands
    double rampFrom = 0.0;
    double rampTo = 0.0;
    int64_t rampLength = 0;   // frames; no ramp runs while 0
    int64_t rampElapsed = 0;  // frames of the ramp before this block (negative: it starts inside)
  };

  void add(int32_t offset, double value) {
    if (count_ < kMaxPoints) points_[count_++] = Point{offset, value};
  }

  void nextStretch(int32_t frames, double sampleRate) {
    stretchLeft_ -= frames;
    if (stretchLeft_ > 0) return;
    stretchLeft_ = static_cast<int64_t>(rng_.uniform(0.3, 4.0) * sampleRate);
    static constexpr double kIntensities[] = {0.0, 0.3, 1.0, 1.0, 4.0, 30.0, 300.0};
    intensity_ = kIntensities[rng_.range(0, 6)];
  }

  double intensity() const { return fixedIntensity >= 0.0 ? fixedIntensity : intensity_; }

  // Rates per second of audio: Bypass and Repair Now are on only now and
  // then; a preset is recalled rarely, since it moves most other values.
  void switchPoints(uint32_t id, int32_t frames, double sampleRate) {
    Lane& lane = lanes_[id];
    const bool on = lane.value >= 0.5;
    double rate = 0.3;
    if (id == kParamBypass) rate = on ? 1.0 : 0.15;
    if (id == kParamRepairNow) rate = on ? 2.0 : 0.2;
    if (id == kParamMaterialPreset) rate = 0.08;
    int flips = 0;
    while (flips < 3 && rng_.chance(chanceIn(rate * intensity(), frames, sampleRate))) {
      const int32_t offset = rng_.range(0, frames - 1);
      if (rng_.chance(0.2)) add(offset, lane.value);
      lane.value = freshValue(id, lane.value);
      add(offset, lane.value);
      ++flips;
    }
  }

  void continuousPoints(uint32_t id, int32_t frames, double sampleRate) {
    Lane& lane = lanes_[id];
    const double busy = intensity();
    if (lane.rampLength == 0) {
      if (rng_.chance(chanceIn(0.3 * busy, frames, sampleRate))) {
        const int32_t offset = rng_.range(0, frames - 1);
        if (rng_.chance(0.3)) add(offset, lane.value);
        lane.value = freshValue(id, lane.value);
        add(offset, lane.value);
      }
      if (!rng_.chance(chanceIn(0.6 * busy, frames, sampleRate))) return;
      lane.rampFrom = lane.value;
      lane.rampTo = freshValue(id, lane.value);
      lane.rampLength = static_cast<int64_t>(rng_.logUniform(1.0, 2.0 * sampleRate));
      lane.rampElapsed = -static_cast<int64_t>(rng_.range(0, frames - 1));
    }
    // Points along the ramp: a few anywhere on it, its end when the end falls
    // in this block, and often the block's last sample.
    const int64_t first = std::max<int64_t>(0, -lane.rampElapsed);
    const int64_t end = lane.rampLength - 1 - lane.rampElapsed;
    const int64_t last = std::min<int64_t>(frames - 1, end);
    const int many = rng_.range(1, busy > 10.0 ? 8 : 3);
    for (int k = 0; k < many; ++k) {
      const int32_t offset = rng_.range(static_cast<int32_t>(first), static_cast<int32_t>(last));
      add(offset, rampValue(lane, offset));
    }
    if (end <= frames - 1) add(static_cast<int32_t>(end), lane.rampTo);
    if (last == frames - 1 && rng_.chance(0.5)) add(frames - 1, rampValue(lane, frames - 1));
    lane.rampElapsed += frames;
    lane.value = rampValue(lane, -1);
    if (lane.rampElapsed >= lane.rampLength) {
      lane.value = lane.rampTo;
      lane.rampLength = 0;
    }
  }

  static double rampValue(const Lane& lane, int64_t offset) {
    const double t = static_cast<double>(lane.rampElapsed + offset + 1) / static_cast<double>(lane.rampLength);
    if (t >= 1.0) return lane.rampTo;
    return lane.rampFrom + (lane.rampTo - lane.rampFrom) * t;
  }

  SoakRng rng_;
  std::array<Lane, kEditableParamCount> lanes_{};
  std::array<Point, kMaxPoints> points_{};
  int count_ = 0;
  int64_t stretchLeft_ = 0;
  double intensity_ = 1.0;
};

}  // namespace plomir::test
