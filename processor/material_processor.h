/*
 * Declares the object a host holds for audio processing: one reference count serves all its
 * interfaces, and a few flags record how far the host has come in setting it up. The host's calls
 * move the flags, and processBlock, which takes the object by reference, reads them and the core's
 * members directly to decide whether a block may run. The engine and the saved values live in the
 * PluginCore base.
 */
#pragma once

#include <atomic>
#include <cstdint>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "processor/plugin_core.h"

namespace plomir {

// The audio half of the plug-in, the VST 3 face of a PluginCore (its values,
// hand-over and engine, reached as members). One zero-filled block; the four
// interface tables come first in this order, so a pointer to the n-th
// interface is the address of the n-th table pointer; the core follows the
// last table.
class MaterialProcessor : public Steinberg::Vst::IComponent,
                          public Steinberg::Vst::IAudioProcessor,
                          public Steinberg::Vst::IProcessContextRequirements,
                          public Steinberg::Vst::IConnectionPoint,
                          public PluginCore {
 public:
  // Null or a counted reference: connect takes it and refuses a second peer; disconnect, terminate
  // or the last release gives it back.
  Steinberg::Vst::IConnectionPoint* peer;
  // Starts at 1 for the creator; queryInterface adds one for each pointer it hands out.
  std::atomic<int32_t> refCount;
  // Held from initialize to terminate or the last release; null when the host gave none.
  Steinberg::FUnknown* hostContext;
  // Shared by the input and the output bus, and kept in step with the core's channelCount: kStereo
  // with 2, kMono with 1.
  Steinberg::Vst::SpeakerArrangement arrangement;
  bool initialized;
  // While true, setBusArrangements and setupProcessing refuse, so the layout, rate and largest
  // block stay fixed.
  bool active;
  // Lets setProcessing tell a start from a repeated call, which must not clear the buffers in the
  // middle of a run.
  bool processing;
  // The sample format agreed in setupProcessing; processBlock refuses samples in the other one.
  int32_t sampleSize;
  // Set once prepareCore has succeeded and cleared by terminate. Without it processBlock refuses a
  // block with samples, though one without samples may still carry parameter changes.
  bool setupDone;

  MaterialProcessor();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
  Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
  Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
};

// Null when the block cannot be allocated; the caller owns the one reference.
MaterialProcessor* createMaterialProcessor();

}  // namespace plomir
