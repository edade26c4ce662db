#pragma once

#include <cstdint>

#include "processor/plugin_core.h"

namespace plomir {

// The changes of one block, as lanes: one lane per parameter, points in frame
// order. Each format wraps its own events (VST 3 queues, CLAP events, LV2
// control ports) in one.
class ChangeSource {
 public:
  virtual int32_t laneCount() = 0;
  // False: lane unusable (skipped), as is a lane with an id of 20 or more or
  // no points. The runner asks for the points of a lane only after this call
  // said true for it, and for at most kMaxRunnerLanes lanes of a block.
  virtual bool lane(int32_t lane, uint32_t& id, int32_t& pointCount) = 0;
  // False: the lane ends here (a block's later points of it are not asked for).
  virtual bool point(int32_t lane, int32_t index, int32_t& frame, double& value) = 0;

 protected:
  ~ChangeSource() = default;
};

// Lanes one block renders with; a source keeping what its lane calls found
// needs room for this many.
constexpr int kMaxRunnerLanes = 40;
// No real host hands over this many lanes in one block; the bound keeps a
// count that lies (with null or unusable lanes behind it) from stalling the
// audio thread.
constexpr int32_t kMaxChangeLanes = 4096;

enum class PointShape {
  kRampFromPrevious,  // VST 3: continuous parameters ramp from the previous point to each point
  kStep,              // the value holds from its frame on
};

struct BlockAudio {
  int32_t frames;  // >= 0, at most the core's maxBlockSize
  bool doubles;    // 64-bit samples
  const void* in[2];  // null = a silent or absent channel
  int32_t inChannels;  // 0..2; 1 feeds both sides of the engine
  void* out[2];        // null = skipped
  // 0..2. 0 still renders (the engine moves on, nothing is written); a format
  // without any output bus calls flushChanges instead.
  int32_t outChannels;
};

struct BlockResult {
  uint64_t silence;  // bit n set: output channel n holds only zeros
  double damage;     // the engine's damage
  double strain;     // (bendPosition + 1) / 2
  bool rendered;     // false: there was no engine, the changes went in as a flush
};

// Applies the changes at their frames and renders the block through the
// core's engine, then publishes the state. The first Material Preset lane goes
// first, so the other changes of its frame override the values it brings; a
// Material Preset value that snaps to the material already selected is no new
// pick; a point whose value is not finite or not below 1e300 in magnitude is
// skipped; finite values outside [0, 1] are clamped. Without an engine, or
// with no frames: flushChanges, nothing rendered, the output left alone.
BlockResult runBlock(PluginCore& core, const BlockAudio& audio, ChangeSource* changes, PointShape shape);

// A block without audio: the last point of each lane, under the same rules.
// Without an engine the values land in currentValues (from which the engine
// is built later), a Material Preset pick bringing its material and a flat
// shape, as it does in the engine.
void flushChanges(PluginCore& core, ChangeSource* changes);

}  // namespace plomir
