// The factory preset files written at build time, loaded into the built
// bundle as a host restores a preset: the Comp chunk to the processor's
// setState and the controller's setComponentState, Cont to the controller's
// setState.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>

#include "module/class_ids.h"
#include "params/param_table.h"
#include "params/state_chunk.h"
#include "params/state_stream.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/module/loaded_module.h"
#include "tests/processor/host_doubles.h"
#include "tools/vst_preset_file.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

// Reads each factory preset file from disk and checks its class ID, its three chunks and its Info
// attributes before any plug-in object exists. A new processor and controller then take the chunks
// through memory streams, and what they report back is compared with the preset's row in
// kMaterialPresets. The processor is judged by the state it saves afterwards, the controller by
// its normalized values and the material name it displays.
std::string narrow(const Vst::String128 text) {
  std::string out;
  for (int i = 0; i < 128 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
  return out;
}

// The processor's class ID as moduleinfo.json and hosts print it.
std::string processorClassText() {
  // Four 32-bit words at eight hex digits each make 32 characters, and the 33rd holds the
  // terminating zero.
  char text[33];
  std::snprintf(text, sizeof(text), "%08X%08X%08X%08X", kProcessorClassGuid.word1, kProcessorClassGuid.word2,
                kProcessorClassGuid.word3, kProcessorClassGuid.word4);
  return text;
}

class PresetBundleTest : public LoadedModule {
 protected:
  // The caller owns the reference that createInstance hands out and must release it. A failed
  // creation is recorded but does not stop the test here, so callers must check for null before
  // using the pointer.
  template <typename Interface>
  Interface* create(const TUID cid, const TUID iid) {
    void* out = nullptr;
    EXPECT_EQ(factory->createInstance(cid, iid, &out), kResultOk);
    return static_cast<Interface*>(out);
  }
};

TEST_F(PresetBundleTest, EachFactoryPresetRestoresItsMaterial) {
  for (int32_t k = 0; k < kPresetCount; ++k) {
    const MaterialPreset& row = kMaterialPresets[k];
    const std::string path = std::string(PLOMIR_PRESET_DIR) + "/" + row.name + ".vstpreset";
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(tool::readWholeFile(path, bytes, reason)) << path << ": " << reason;
    tool::PresetFile file;
    ASSERT_TRUE(tool::parsePresetFile(bytes, file, reason)) << path << ": " << reason;
    EXPECT_EQ(file.classId, processorClassText()) << path;
    ASSERT_EQ(file.chunks.size(), 3u) << path;
    const std::vector<uint8_t> info = file.chunkBytes("Info");
    const std::string xml(info.begin(), info.end());
    EXPECT_EQ(tool::presetInfoAttribute(xml, "MediaType"), "VstPreset");
    EXPECT_EQ(tool::presetInfoAttribute(xml, "PlugInName"), "PLOMIR");
    EXPECT_EQ(tool::presetInfoAttribute(xml, "PlugInCategory"), "Fx|Modulation|Distortion");
    EXPECT_EQ(tool::presetInfoAttribute(xml, "Name"), row.name);

    auto* processor = create<Vst::IComponent>(kProcessorClassId, Vst::IComponent_iid);
    auto* controller = create<Vst::IEditController>(kControllerClassId, Vst::IEditController_iid);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(controller, nullptr);

    MemoryStream comp;
    comp.bytes = file.chunkBytes("Comp");
    ASSERT_EQ(processor->setState(&comp), kResultOk) << path;
    // Reading the state back out of the processor shows that it took the values, which an accepted
    // setState alone would not.
    MemoryStream saved;
    ASSERT_EQ(processor->getState(&saved), kResultOk);
    StateValues state{};
    ASSERT_TRUE(readStateChunk(&saved, state));
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      // Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 would count as
      // different, and no rounding slips through.
      EXPECT_EQ(std::bit_cast<uint64_t>(state.values[id]), std::bit_cast<uint64_t>(row.values[id]))
          << row.name << " id " << id;
    }
    for (int s = 20; s < 30; ++s) EXPECT_EQ(state.values[s], 0.0) << row.name << " shape " << s;

    // A host restores the controller from the processor's chunk, then from its own.
    for (const char* chunk : {"Comp", "Cont"}) {
      // Each chunk gets a stream of its own, so reading starts at its first byte.
      MemoryStream stream;
      stream.bytes = file.chunkBytes(chunk);
      // The std::string makes this a comparison of text; two const char pointers would be compared
      // by address.
      const tresult result = std::string(chunk) == "Comp" ? controller->setComponentState(&stream)
                                                          : controller->setState(&stream);
      ASSERT_EQ(result, kResultOk) << path << " " << chunk;
      for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        EXPECT_EQ(controller->getParamNormalized(id), row.values[id]) << row.name << " " << chunk << " id " << id;
      }
      Vst::String128 text{};
      controller->getParamStringByValue(kParamMaterialPreset, controller->getParamNormalized(kParamMaterialPreset),
                                        text);
      EXPECT_EQ(narrow(text), row.name) << chunk;
    }
    // Gives back the references from create, so the next preset meets new objects and no values
    // left from this one.
    controller->release();
    processor->release();
  }
}

}  // namespace
}  // namespace plomir::test
