// The built bundle in a host that skips every optional step, as the VST 3
// SDK's sample `audiohost` does: no host context for either half, the halves
// connected through the host's own proxies, no setBusArrangements and no
// activateBus (the buses' kDefaultActive flag is trusted), buffers laid out
// from getBusInfo, 32-bit samples, then setupProcessing, setActive and
// setProcessing, and blocks from the audio callback.

#include <cmath>

#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The host's stand-in for the other half: it only passes messages on.
struct ConnectionProxy : Counted<IConnectionPoint> {
  IConnectionPoint* target = nullptr;
  ConnectionProxy() { ownIid = IConnectionPoint_iid; }
  tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
  tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
  tresult PLUGIN_API notify(IMessage* message) override { return target ? target->notify(message) : kResultFalse; }
};

template <typename Interface>
Interface* query(FUnknown* object, const TUID iid) {
  void* out = nullptr;
  return object->queryInterface(iid, &out) == kResultOk ? static_cast<Interface*>(out) : nullptr;
}

using SampleHostTest = LoadedModule;

TEST_F(SampleHostTest, AudioComesOutWithoutContextOrBusActivation) {
  void* out = nullptr;
  ASSERT_EQ(factory->createInstance(kProcessorClassId, IComponent_iid, &out), kResultOk);
  auto* component = static_cast<IComponent*>(out);
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  TUID controllerId;
  ASSERT_EQ(component->getControllerClassId(controllerId), kResultOk);
  ASSERT_EQ(factory->createInstance(controllerId, IEditController_iid, &out), kResultOk);
  auto* controller = static_cast<IEditController*>(out);
  ASSERT_EQ(controller->initialize(nullptr), kResultOk);

  IConnectionPoint* componentPoint = query<IConnectionPoint>(component, IConnectionPoint_iid);
  IConnectionPoint* controllerPoint = query<IConnectionPoint>(controller, IConnectionPoint_iid);
  ASSERT_NE(componentPoint, nullptr);
  ASSERT_NE(controllerPoint, nullptr);
  ConnectionProxy towardController;
  ConnectionProxy towardComponent;
  towardController.target = controllerPoint;
  towardComponent.target = componentPoint;
  ASSERT_EQ(componentPoint->connect(&towardController), kResultOk);
  ASSERT_EQ(controllerPoint->connect(&towardComponent), kResultOk);

  IAudioProcessor* processor = query<IAudioProcessor>(component, IAudioProcessor_iid);
  ASSERT_NE(processor, nullptr);
  // The buffers follow what the buses report.
  ASSERT_EQ(component->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
  BusInfo inInfo{};
  BusInfo outInfo{};
  ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, inInfo), kResultOk);
  ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, outInfo), kResultOk);
  ASSERT_EQ(inInfo.channelCount, 2);
  ASSERT_EQ(outInfo.channelCount, 2);
  EXPECT_NE(inInfo.flags & BusInfo::kDefaultActive, 0u);
  EXPECT_NE(outInfo.flags & BusInfo::kDefaultActive, 0u);

  constexpr int32 kBlock = 256;
  constexpr double kRate = 48000.0;
  ASSERT_EQ(component->setActive(false), kResultOk);
  ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  ASSERT_EQ(processor->setProcessing(true), kResultOk);

  ProcessContext context{};
  context.sampleRate = kRate;
  AudioBlock<float> block(kBlock, inInfo.channelCount, outInfo.channelCount);
  block.data.processMode = kRealtime;
  block.data.processContext = &context;
  double outputEnergy = 0.0;
  int64 frame = 0;
  for (int b = 0; b < 40; ++b) {
    for (int32 i = 0; i < kBlock; ++i, ++frame) {
      const float v = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(frame) / kRate));
      block.in[0][static_cast<size_t>(i)] = v;
      block.in[1][static_cast<size_t>(i)] = v;
    }
    block.outBus.silenceFlags = 0;
    ASSERT_EQ(processor->process(block.data), kResultOk) << "block " << b;
    for (int ch = 0; ch < 2; ++ch) {
      for (float v : block.out[ch]) {
        ASSERT_TRUE(std::isfinite(v));
        outputEnergy += static_cast<double>(v) * v;
      }
    }
    context.projectTimeSamples += kBlock;
  }
  EXPECT_EQ(block.outBus.silenceFlags, 0u);
  // A 0.5 sine (mean square 0.125) through the default material: the mean
  // square out stays of that order, far above anything stray samples could add.
  EXPECT_GT(outputEnergy / (2.0 * 40 * kBlock), 1e-3);

  ASSERT_EQ(processor->setProcessing(false), kResultOk);
  ASSERT_EQ(component->setActive(false), kResultOk);
  EXPECT_EQ(componentPoint->disconnect(&towardController), kResultOk);
  EXPECT_EQ(controllerPoint->disconnect(&towardComponent), kResultOk);
  componentPoint->release();
  controllerPoint->release();
  processor->release();
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(controller->release(), 0u);
  EXPECT_EQ(towardController.refs, 1);
  EXPECT_EQ(towardComponent.refs, 1);
}

}  // namespace
}  // namespace plomir::test
