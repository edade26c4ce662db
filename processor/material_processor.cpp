/*
 * Answers a VST 3 host's calls on the audio half: it checks arguments and lifecycle flags, keeps
 * the bus and setup choices, and leaves the engine and saved values to the PluginCore functions
 * and the sound to processBlock. The calls build on one another: initialize, then setupProcessing
 * while inactive, then setActive and setProcessing, after which process may take samples.
 * terminate clears the flags and drops the engine but keeps the parameter values, so the object
 * can be initialized again.
 */
#include "processor/material_processor.h"

#include <new>

#include "module/class_ids.h"
#include "module/interface_ids.h"
#include "module/memory.h"
#include "module/wide_text.h"
#include "params/state_stream.h"
#include "processor/process_call.h"

namespace plomir {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Gives back the reference connect took. Clearing the pointer lets disconnect, terminate and the
// last release all call this without releasing the peer twice.
void dropPeer(MaterialProcessor& p) {
  if (p.peer) p.peer->release();
  p.peer = nullptr;
}

// Each direction has one audio bus, index 0. The cast turns a negative direction into a huge
// number, so one comparison refuses everything but kInput (0) and kOutput (1).
bool validBus(MediaType type, BusDirection dir, int32 index) {
  return type == kAudio && index == 0 && static_cast<uint32>(dir) <= 1;
}

}  // namespace

MaterialProcessor::MaterialProcessor()
    : PluginCore(),
      peer(nullptr),
      refCount(1),
      hostContext(nullptr),
      arrangement(SpeakerArr::kStereo),
      initialized(false),
      active(false),
      processing(false),
      sampleSize(kSample32),
      setupDone(false) {
  // Must run before the two flags below are cleared, since it turns both buses on.
  initPluginCore(*this);
  // The buses come on with initialize.
  inputActive = false;
  outputActive = false;
}

// Built by placement new in a block from allocZeroed, so release has to call the destructor itself
// and then freeBlock, not delete.
MaterialProcessor* createMaterialProcessor() {
  void* block = allocZeroed(sizeof(MaterialProcessor));
  if (!block) return nullptr;
  return new (block) MaterialProcessor();
}

// The interfaces sit at different addresses, so each needs its own cast. FUnknown answers with the
// IComponent pointer every time, because a host may compare FUnknown pointers to tell whether two
// interfaces belong to one object.
tresult PLUGIN_API MaterialProcessor::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (sameId(iid::kFUnknown, iid) || sameId(iid::kIPluginBase, iid) || sameId(iid::kIComponent, iid)) {
    *obj = static_cast<IComponent*>(this);
  } else if (sameId(iid::kIAudioProcessor, iid)) {
    *obj = static_cast<IAudioProcessor*>(this);
  } else if (sameId(iid::kIProcessContextRequirements, iid)) {
    *obj = static_cast<IProcessContextRequirements*>(this);
  } else if (sameId(iid::kIConnectionPoint, iid)) {
    *obj = static_cast<IConnectionPoint*>(this);
  } else {
    return kNoInterface;
  }
  refCount.fetch_add(1);
  return kResultOk;
}

uint32 PLUGIN_API MaterialProcessor::addRef() { return static_cast<uint32>(refCount.fetch_add(1) + 1); }

// fetch_sub gives the count before the step, so just the call that takes it from 1 to 0 tears the
// object down. left is a local, still readable after freeBlock.
uint32 PLUGIN_API MaterialProcessor::release() {
  const int32_t left = refCount.fetch_sub(1) - 1;
  if (left == 0) {
    dropEngine(*this);
    if (hostContext) hostContext->release();
    hostContext = nullptr;
    dropPeer(*this);
    this->MaterialProcessor::~MaterialProcessor();
    freeBlock(this);
  }
  return static_cast<uint32>(left);
}

tresult PLUGIN_API MaterialProcessor::initialize(FUnknown* context) {
  if (initialized) return kResultFalse;
  // The context is only held, never asked anything, so a host that has none
  // to give (the SDK's sample hosts pass null) starts the processor as well.
  if (context) context->addRef();
  hostContext = context;
  initialized = true;
  // Both buses say kDefaultActive, and a host may trust that and never call
  // activateBus.
  inputActive = true;
  outputActive = true;
  return kResultOk;
}

// currentValues stays, so a later ensureEngine rebuilds the engine from it. setupDone and
// maxBlockSize are cleared, so setupProcessing must run again before a block with samples.
tresult PLUGIN_API MaterialProcessor::terminate() {
  dropPeer(*this);
  setupDone = false;
  initialized = false;
  active = false;
  processing = false;
  maxBlockSize = 0;
  dropEngine(*this);
  if (hostContext) hostContext->release();
  hostContext = nullptr;
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::getControllerClassId(TUID classId) {
  if (!classId) return kInvalidArgument;
  for (int k = 0; k < 16; ++k) classId[k] = kControllerClassId[k];
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::setIoMode(IoMode mode) {
  return (mode >= 0 && mode <= 2) ? kResultOk : kInvalidArgument;
}

int32 PLUGIN_API MaterialProcessor::getBusCount(MediaType type, BusDirection dir) {
  return (type == kAudio && (dir == kInput || dir == kOutput)) ? 1 : 0;
}

tresult PLUGIN_API MaterialProcessor::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
  if (!validBus(type, dir, index)) return kInvalidArgument;
  bus = BusInfo{};
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = channelCount;
  widenBounded(bus.name, dir == kInput ? "Input" : "Output", 127);
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

// Input and output channels map one to one. Channel -1 stands for all channels: in stereo -1, 0
// and 1 pass and 2 is refused.
tresult PLUGIN_API MaterialProcessor::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) {
  if (inInfo.mediaType != 0 || inInfo.busIndex != 0) return kResultFalse;
  if (inInfo.channel < -1 || inInfo.channel >= channelCount) return kResultFalse;
  outInfo = inInfo;
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  if (!validBus(type, dir, index)) return kInvalidArgument;
  if (dir == kInput) {
    inputActive = state != 0;
  } else {
    outputActive = state != 0;
  }
  return kResultOk;
}

// Creates the engine if setupProcessing has not. Going inactive keeps it but clears processing, so
// that the next setProcessing(true) counts as a fresh start.
tresult PLUGIN_API MaterialProcessor::setActive(TBool state) {
  if (!initialized) return kResultFalse;
  if (state) {
    if (!ensureEngine(*this)) return kOutOfMemory;
    active = true;
  } else {
    active = false;
    processing = false;
  }
  return kResultOk;
}

// The new values reach currentValues at once, but an existing engine takes them when
// applyPendingState next runs.
tresult PLUGIN_API MaterialProcessor::setState(IBStream* state) {
  uint8_t bytes[kStateChunkSize];
  if (!readStateBytes(state, bytes)) return kResultFalse;
  return loadStateBytes(*this, bytes, kStateChunkSize) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API MaterialProcessor::getState(IBStream* state) {
  uint8_t bytes[kStateChunkSize];
  saveStateBytes(*this, bytes);
  return writeStateBytes(state, bytes) ? kResultOk : kResultFalse;
}

// All checks come before the first write, so a refusal leaves the old layout. arrangement and
// channelCount have to change together, as getBusArrangement reports one and getBusInfo the other.
tresult PLUGIN_API MaterialProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                         SpeakerArrangement* outputs, int32 numOuts) {
  if (active || numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
  if (inputs[0] != outputs[0]) return kResultFalse;
  if (inputs[0] != SpeakerArr::kStereo && inputs[0] != SpeakerArr::kMono) return kResultFalse;
  arrangement = inputs[0];
  channelCount = arrangement == SpeakerArr::kStereo ? 2 : 1;
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
  if (index != 0 || static_cast<uint32>(dir) > 1) return kInvalidArgument;
  arr = arrangement;
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::canProcessSampleSize(int32 symbolicSampleSize) {
  return (symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64) ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API MaterialProcessor::getLatencySamples() { return 0; }

tresult PLUGIN_API MaterialProcessor::setupProcessing(ProcessSetup& setup) {
  if (!initialized || active) return kInvalidArgument;
  const double rate = setup.sampleRate;
  const bool finite = rate < 1e300 && rate > -1e300;
  if (!finite || !(rate >= 8000.0 && rate <= 192000.0)) return kInvalidArgument;
  if (setup.maxSamplesPerBlock <= 0) return kInvalidArgument;
  if (static_cast<uint32>(setup.processMode) > 2) return kInvalidArgument;
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) return kInvalidArgument;
  // The last step that can fail: sampleSize and setupDone change after it, so a failed call leaves
  // the earlier setup in force.
  if (!prepareCore(*this, rate, setup.maxSamplesPerBlock)) return kOutOfMemory;
  sampleSize = setup.symbolicSampleSize;
  setupDone = true;
  return kResultOk;
}

// Clears the buffers just on the step from stopped to running. A repeated true, or a stop, takes
// over a loaded state without that reset.
tresult PLUGIN_API MaterialProcessor::setProcessing(TBool state) {
  if (!engine) return kResultFalse;
  if (state && !processing) {
    startCoreProcessing(*this);
  } else {
    applyPendingState(*this);
  }
  processing = state != 0;
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::process(ProcessData& data) { return processBlock(*this, data); }

// Fifteen seconds in samples: 720000 at 48 kHz, 2880000 at the highest accepted rate, 192 kHz.
uint32 PLUGIN_API MaterialProcessor::getTailSamples() { return static_cast<uint32>(sampleRate * 15.0); }

uint32 PLUGIN_API MaterialProcessor::getProcessContextRequirements() { return 0; }

tresult PLUGIN_API MaterialProcessor::connect(IConnectionPoint* other) {
  if (!other || other == static_cast<IConnectionPoint*>(this)) return kInvalidArgument;
  if (peer) return kResultFalse;
  other->addRef();
  peer = other;
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::disconnect(IConnectionPoint* other) {
  if (!other) return kInvalidArgument;
  if (other != peer) return kResultFalse;
  dropPeer(*this);
  return kResultOk;
}

tresult PLUGIN_API MaterialProcessor::notify(IMessage* message) {
  return message ? kResultFalse : kInvalidArgument;
}

}  // namespace plomir
