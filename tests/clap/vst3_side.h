/*
 * Loads the module, creates the component and the controller, and offers start, saved, text and
 * parse over them. A test checks ready first, since the other methods use the pointers unchecked,
 * and calls start before it processes through audio. The object holds one reference to each
 * interface and gives them back in its destructor.
 */
#pragma once

// The VST 3 build of the same plug-in, loaded through its own factory beside
// the CLAP one, so that a test can hand both the same work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/class_ids.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/processor/host_doubles.h"
#include "tests/support/module_loader.h"

namespace plomir::test {

class Vst3Side {
 public:
  Vst3Side() : library_(PLOMIR_BUNDLE_PATH) {
    // An early return leaves the interface pointers null, which is how ready reports a failed
    // load.
    if (!library_.loaded() || !library_.enter()) return;
    factory_ = library_.createFactory();
    if (!factory_) return;
    void* out = nullptr;
    if (factory_->createInstance(kProcessorClassId, Steinberg::Vst::IComponent_iid, &out) == Steinberg::kResultOk)
      component = static_cast<Steinberg::Vst::IComponent*>(out);
    // This is a second interface of the component, with its own reference, so it is released
    // separately.
    if (component && component->queryInterface(Steinberg::Vst::IAudioProcessor_iid, &out) == Steinberg::kResultOk)
      audio = static_cast<Steinberg::Vst::IAudioProcessor*>(out);
    if (factory_->createInstance(kControllerClassId, Steinberg::Vst::IEditController_iid, &out) ==
        Steinberg::kResultOk)
      controller = static_cast<Steinberg::Vst::IEditController*>(out);
    if (component) component->initialize(&context_);
    if (controller) controller->initialize(&context_);
  }
  // A copy would release the same references twice.
  Vst3Side(const Vst3Side&) = delete;
  Vst3Side& operator=(const Vst3Side&) = delete;
  // The objects' code lives in the module, so they and the factory are released before the module
  // is exited. The component is made inactive before terminate, in the reverse of the start order.
  ~Vst3Side() {
    if (audio) audio->release();
    if (component) {
      component->setActive(false);
      component->terminate();
      component->release();
    }
    if (controller) {
      controller->terminate();
      controller->release();
    }
    if (factory_) factory_->release();
    if (library_.loaded()) library_.exit();
  }

  bool ready() const { return component && audio && controller; }

  // Buses, setup, active, processing: a host's start sequence.
  bool start(double rate, int32_t maxBlock, bool doubles, int32_t channels = 2) {
    using namespace Steinberg::Vst;
    SpeakerArrangement arr = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    SpeakerArrangement in = arr, out = arr;
    if (audio->setBusArrangements(&in, 1, &out, 1) != Steinberg::kResultOk) return false;
    ProcessSetup setup{};
    setup.processMode = kRealtime;
    setup.symbolicSampleSize = doubles ? kSample64 : kSample32;
    setup.maxSamplesPerBlock = maxBlock;
    setup.sampleRate = rate;
    // The chain stops at the first refusal. VST 3 wants the setup made while the component is
    // inactive, and processing switched on only after it is active.
    return audio->setupProcessing(setup) == Steinberg::kResultOk &&
           component->setActive(true) == Steinberg::kResultOk && audio->setProcessing(true) == Steinberg::kResultOk;
  }

  std::vector<uint8_t> saved() {
    MemoryStream stream;
    EXPECT_EQ(component->getState(&stream), Steinberg::kResultOk);
    std::vector<uint8_t> bytes(stream.bytes.begin(), stream.bytes.end());
    return bytes;
  }

  std::string text(uint32_t id, double normalized) {
    Steinberg::Vst::String128 s{};
    EXPECT_EQ(controller->getParamStringByValue(id, normalized, s), Steinberg::kResultOk);
    std::string out;
    // Stops at the terminating zero and cuts each 16-bit character to one byte, so the result is
    // meant for ASCII texts.
    for (int k = 0; s[k]; ++k) out.push_back(static_cast<char>(s[k]));
    return out;
  }

  Steinberg::tresult parse(uint32_t id, const std::string& text, double& normalized) {
    Steinberg::Vst::String128 s{};
    // At most 127 characters are copied, so the last of the 128 stays zero and ends the string. A
    // text of 200 characters is cut.
    for (size_t k = 0; k < text.size() && k < 127; ++k) s[k] = static_cast<Steinberg::char16>(text[k]);
    return controller->getParamValueByString(id, s, normalized);
  }

  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IAudioProcessor* audio = nullptr;
  Steinberg::Vst::IEditController* controller = nullptr;

 private:
  // Declared first and so destroyed last, after the context that the plug-in's objects were given.
  ModuleLibrary library_;
  Steinberg::IPluginFactory* factory_ = nullptr;
  HostContext context_;
};

}  // namespace plomir::test
