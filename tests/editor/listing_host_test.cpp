// A material picked in the editor, in a host that drops edits of parameters it
// does not list: the pick has to reach the built bundle's processor, and a
// session saved afterwards has to come back as that material.

#include <string>

#include <gtest/gtest.h>

#include "editor/draw/editor_frame.h"
#include "module/class_ids.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/editor/editor_host.h"
#include "tests/editor/listing_host.h"
#include "tests/support/module_loader.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

// Keeps the low byte of each UTF-16 unit, which is exact for ASCII names like those compared
// below. Text that fills all 128 units without a terminator is still read within bounds.
std::string narrow(const Vst::String128 text) {
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

// Joins two halves that are never connected directly: the view and controller are created by the
// test itself, the processor by the built bundle. An edit gets across only when the controller
// calls host, host queues it in pending, and runBlock passes that queue to process.
class ListingHostTest : public EditorFixture {
protected:
    ModuleLibrary module{kBundlePath};
    IPluginFactory* factory = nullptr;
    Vst::IComponent* processor = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    HostContext context;
    ListingHost host;

    void SetUp() override {
        EditorFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(module.loaded()) << module.error();
        ASSERT_TRUE(module.enter());
        factory = module.createFactory();
        ASSERT_NE(factory, nullptr);
        processor = static_cast<Vst::IComponent*>(create(kProcessorClassId, Vst::IComponent_iid));
        ASSERT_NE(processor, nullptr);
        void* out = nullptr;
        ASSERT_EQ(processor->queryInterface(Vst::IAudioProcessor_iid, &out), kResultOk);
        audio = static_cast<Vst::IAudioProcessor*>(out);
        // Replaces the recording handler the base fixture installed. The list must be built before
        // any click: while it is empty, isListed is false for every id and performEdit drops
        // everything.
        controller->setComponentHandler(&host);
        host.listParameters(*controller);
    }

    // Runs even when SetUp stopped halfway, hence the null checks. The bundle's objects are
    // released before module.exit because their code lives in the bundle. The base comes last and
    // takes host away from the controller; as a member, host is still alive then.
    void TearDown() override {
        if (audio != nullptr) audio->release();
        if (processor != nullptr) {
            processor->terminate();
            processor->release();
        }
        if (factory != nullptr) factory->release();
        module.exit();
        EditorFixture::TearDown();
    }

    FUnknown* create(const TUID cid, const TUID iid) {
        void* out = nullptr;
        if (factory->createInstance(cid, iid, &out) != kResultOk) return nullptr;
        return static_cast<FUnknown*>(out);
    }

    // Buses and setup are settled while the processor is inactive; only then is it activated and
    // processing started. The 64 is the largest block the processor is told to expect, and
    // runBlock sends exactly 64, so change the two together.
    void start() {
        ASSERT_EQ(processor->initialize(&context), kResultOk);
        Vst::SpeakerArrangement in = Vst::SpeakerArr::kStereo;
        Vst::SpeakerArrangement out = Vst::SpeakerArr::kStereo;
        ASSERT_EQ(audio->setBusArrangements(&in, 1, &out, 1), kResultOk);
        ASSERT_EQ(processor->activateBus(Vst::kAudio, Vst::kInput, 0, true), kResultOk);
        ASSERT_EQ(processor->activateBus(Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 64, 48000.0};
        ASSERT_EQ(audio->setupProcessing(setup), kResultOk);
        ASSERT_EQ(processor->setActive(true), kResultOk);
        ASSERT_EQ(audio->setProcessing(true), kResultOk);
    }

    // One block of silence carrying whatever the host collected since the last.
    void runBlock() {
        float silence[2][64] = {};
        float output[2][64] = {};
        float* in[2] = {silence[0], silence[1]};
        float* out[2] = {output[0], output[1]};
        Vst::AudioBusBuffers inBus{};
        Vst::AudioBusBuffers outBus{};
        inBus.numChannels = 2;
        inBus.channelBuffers32 = in;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = out;
        Vst::ProcessData data{};
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = 64;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &host.pending;
        ASSERT_EQ(audio->process(data), kResultOk);
        // Otherwise the next block would replay these edits, and the check for a pending material
        // edit would pass on leftovers from the previous pick.
        host.pending.clear();
    }

    // The processor's saved session, reopened in a fresh processor and
    // controller of the bundle; the controller's values as the editor sees them.
    void reopen(const MemoryStream& saved, double (&values)[kEditableParamCount], std::string& materialText) {
        auto* fresh = static_cast<Vst::IComponent*>(create(kProcessorClassId, Vst::IComponent_iid));
        auto* edit = static_cast<Vst::IEditController*>(create(kControllerClassId, iid::kIEditController));
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(edit, nullptr);
        // Processor and controller each read a stream of their own, so one reader's position
        // cannot affect the other. Only the bytes are copied, not the position readStateChunk left
        // in the saved stream.
        MemoryStream forProcessor;
        forProcessor.bytes = saved.bytes;
        MemoryStream forController;
        forController.bytes = saved.bytes;
        EXPECT_EQ(fresh->setState(&forProcessor), kResultOk);
        EXPECT_EQ(edit->setComponentState(&forController), kResultOk);
        for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = edit->getParamNormalized(id);
        Vst::String128 text{};
        EXPECT_EQ(edit->getParamStringByValue(kParamMaterialPreset, values[kParamMaterialPreset], text), kResultOk);
        materialText = narrow(text);
        edit->release();
        fresh->release();
    }
};

TEST_F(ListingHostTest, HostListsEveryParameterTheEditorCanChange) {
    // The count is exact, so flagging one more parameter as automatable or read-only, or one
    // fewer, fails here until the number is updated.
    EXPECT_EQ(host.listedCount(), 22);
    EXPECT_TRUE(host.isListed(kParamMaterialPreset));
}

TEST_F(ListingHostTest, MaterialPickedInTheEditorReachesTheProcessorAndComesBackByName) {
    // A worn material: cracked cells and a bent shape that a recall clears.
    StateValues worn{};
    for (uint32_t id = 0; id < kEditableParamCount; ++id) worn.values[id] = kMaterialPresets[0].values[id];
    // Fills ids 20 to 27. At 0.9 they sit far above the 0.01 limit checked after a pick, so a
    // first pick that fails to clear them is caught.
    for (int c = 0; c < 8; ++c) worn.values[20 + c] = 0.9;
    worn.values[28] = 0.8;
    MemoryStream wornChunk;
    ASSERT_TRUE(writeStateChunk(&wornChunk, worn));
    wornChunk.rewind();
    // Only the processor gets the worn state. The controller keeps its own values, so the picks'
    // edits alone have to bring the processor to the preset.
    ASSERT_EQ(processor->setState(&wornChunk), kResultOk);
    start();

    struct Pick {
        int32_t x, y;  // the next arrow, then a row of the opened list
        int32_t material;
        const char* name;
    };
    // List rows are 36 pixels apart starting at y 103, as pickFromList in the float host test has
    // them: (390 - 103) / 36 is 7.97, so y 390 falls in row 7.
    const Pick picks[] = {{780, 60, 1, "GLASS TEETH"}, {500, 390, 7, "SOFT CHROME"}};
    for (const Pick& pick : picks) {
        if (pick.material == 7) {
            window->mouseDown(500, 60, false, false);  // opens the material list
            window->mouseUp(500, 60);
        }
        window->mouseDown(pick.x, pick.y, false, false);
        window->mouseUp(pick.x, pick.y);
        // The host answers kResultOk even for edits it drops, so this list is the only sign of a
        // loss. It is not cleared between picks and covers the click that opens the list too.
        EXPECT_EQ(host.dropped, std::vector<Vst::ParamID>{}) << pick.name;
        EXPECT_NE(host.pending.find(kParamMaterialPreset), nullptr) << pick.name;
        runBlock();

        MemoryStream saved;
        ASSERT_EQ(processor->getState(&saved), kResultOk);
        saved.rewind();
        StateValues state{};
        ASSERT_TRUE(readStateChunk(&saved, state));
        for (uint32_t id = 0; id < kEditableParamCount; ++id) {
            // Compares doubles exactly, so rounding anywhere between editor, host, processor and
            // chunk fails: a preset's 0.97 passed through a float would return as 0.97000003.
            EXPECT_EQ(state.values[id], kMaterialPresets[pick.material].values[id]) << pick.name << " id " << id;
        }
        for (int c = 0; c < 8; ++c) EXPECT_LT(state.values[20 + c], 0.01) << pick.name << " cell " << c;

        double values[kEditableParamCount];
        std::string materialText;
        reopen(saved, values, materialText);
        EXPECT_EQ(materialText, pick.name);
        EXPECT_FALSE(differsFromPreset(values)) << pick.name << " would read CUSTOM";
    }
}

}  // namespace
}  // namespace plomir::test
