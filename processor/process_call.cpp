#include "processor/process_call.h"

#include "engine/material_engine.h"
#include "params/param_table.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "processor/block_runner.h"

namespace plomir {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The host's queues as the runner's lanes: lane n is queue n. The queues the
// runner was told of are remembered, so that reading their points asks the
// host for nothing but the points.
class QueueLanes final : public ChangeSource {
 public:
  explicit QueueLanes(IParameterChanges* changes) : changes_(changes) {}

  int32_t laneCount() override { return changes_->getParameterCount(); }

  bool lane(int32_t index, uint32_t& id, int32_t& pointCount) override {
    IParamValueQueue* q = changes_->getParameterData(index);
    if (!q) return false;
    id = q->getParameterId();
    if (id >= kEditableParamCount) return false;
    pointCount = q->getPointCount();
    if (pointCount < 1) return false;
    if (index < kMaxRunnerLanes) {
      near_[index] = q;
    } else {
      lastFar_ = Kept{index, q};
      if (farCount_ < kMaxRunnerLanes) far_[farCount_++] = lastFar_;
    }
    return true;
  }

  bool point(int32_t lane, int32_t index, int32_t& frame, double& value) override {
    IParamValueQueue* q = queueOf(lane);
    if (!q) return false;
    int32 offset = 0;
    ParamValue v = 0.0;
    if (q->getPoint(index, offset, v) != kResultOk) return false;
    frame = offset;
    value = v;
    return true;
  }

 private:
  struct Kept {
    int32_t lane;
    IParamValueQueue* queue;
  };

  // The first lanes are where a host puts its queues; one past them is found
  // among the few kept, or is the one just reported (a flush reads it at once).
  IParamValueQueue* queueOf(int32_t lane) const {
    if (lane >= 0 && lane < kMaxRunnerLanes) return near_[lane];
    if (lane == lastFar_.lane) return lastFar_.queue;
    for (int k = 0; k < farCount_; ++k)
      if (far_[k].lane == lane) return far_[k].queue;
    return nullptr;
  }

  IParameterChanges* changes_;
  IParamValueQueue* near_[kMaxRunnerLanes] = {};
  Kept lastFar_{-1, nullptr};
  int farCount_ = 0;
  Kept far_[kMaxRunnerLanes];
};

template <typename Sample>
Sample** channelsOf(const AudioBusBuffers& bus) {
  if constexpr (sizeof(Sample) == sizeof(Sample64)) {
    return reinterpret_cast<Sample**>(bus.channelBuffers64);
  } else {
    return reinterpret_cast<Sample**>(bus.channelBuffers32);
  }
}

// The host's buffers for one block: a silent or null input channel, or an
// inactive input bus, reads as silence; a null output channel is skipped.
template <typename Sample>
void resolveBuffers(const MaterialProcessor& p, const ProcessData& data, BlockAudio& a) {
  if (data.numInputs >= 1 && data.inputs && p.inputActive) {
    const AudioBusBuffers& bus = data.inputs[0];
    a.inChannels = bus.numChannels > 0 ? bus.numChannels : 0;
    Sample** channels = channelsOf<Sample>(bus);
    for (int32 ch = 0; ch < a.inChannels; ++ch) {
      const bool silent = (bus.silenceFlags >> ch) & 1u;
      a.in[ch] = (silent || !channels) ? nullptr : channels[ch];
    }
  }
  const AudioBusBuffers& bus = data.outputs[0];
  a.outChannels = bus.numChannels;
  Sample** channels = channelsOf<Sample>(bus);
  for (int32 ch = 0; ch < a.outChannels; ++ch) a.out[ch] = channels ? channels[ch] : nullptr;
}

void reportMeters(const BlockResult& r, IParameterChanges* changes, int32 lastSample) {
  if (!changes) return;
  for (ParamID id : {ParamID(kParamDamage), ParamID(kParamStrain)}) {
    int32 index = 0;
    IParamValueQueue* q = changes->addParameterData(id, index);
    if (!q) continue;
    int32 pointIndex = 0;
    q->addPoint(lastSample, id == kParamDamage ? r.damage : r.strain, pointIndex);
  }
}

}  // namespace

tresult processBlock(MaterialProcessor& p, ProcessData& data) {
  if (!p.initialized) return kInvalidArgument;
  if (data.numSamples < 0 || data.numInputs < 0 || static_cast<uint32>(data.numInputs | data.numOutputs) > 1u ||
      (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64)) {
    return kInvalidArgument;
  }
  const bool outputBus = data.numOutputs >= 1 && data.outputs;
  if (data.numSamples > 0) {
    if (!p.setupDone || data.numSamples > p.maxBlockSize || data.symbolicSampleSize != p.sampleSize) {
      return kInvalidArgument;
    }
    if (!p.engine) return kResultFalse;
    if (outputBus) {
      if (static_cast<uint32>(data.outputs[0].numChannels) > 2u) return kInvalidArgument;
      if (data.numInputs >= 1 && data.inputs && data.inputs[0].numChannels > 2) return kInvalidArgument;
    }
  }
  QueueLanes lanes(data.inputParameterChanges);
  ChangeSource* changes = data.inputParameterChanges ? &lanes : nullptr;
  // Without an output bus there is nothing to render into; the changes still
  // count, as they do in a block without samples.
  if (data.numSamples == 0 || !outputBus) {
    flushChanges(p, changes);
    return kResultOk;
  }

  BlockAudio audio{data.numSamples, data.symbolicSampleSize == kSample64, {nullptr, nullptr}, 0, {nullptr, nullptr}, 0};
  if (audio.doubles) {
    resolveBuffers<Sample64>(p, data, audio);
  } else {
    resolveBuffers<Sample32>(p, data, audio);
  }
  const BlockResult r = runBlock(p, audio, changes, PointShape::kRampFromPrevious);
  data.outputs[0].silenceFlags = r.silence;
  reportMeters(r, data.outputParameterChanges, data.numSamples - 1);
  return kResultOk;
}

}  // namespace plomir
