#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/processor/initialize_contexts.h"
#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Owns one controller reference per test and the host objects it may hold. TearDown calls
// terminate even where initialize was never called, then expects the last release to return 0. The
// context and the handler must be back at 1, the count they start with, so a reference the
// controller kept shows up in whichever test caused it.
class ControllerTest : public LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(kControllerClassId, IEditController_iid, &out), kResultOk);
    controller = static_cast<IEditController*>(out);
  }
  void TearDown() override {
    if (controller) {
      controller->terminate();
      EXPECT_EQ(controller->release(), 0u);
    }
    EXPECT_EQ(context.refs, 1);
    EXPECT_EQ(handler.refs, 1);
    LoadedModule::TearDown();
  }

  StateValues saved() {
    MemoryStream stream;
    StateValues values{};
    EXPECT_EQ(controller->getState(&stream), kResultOk);
    EXPECT_TRUE(readStateChunk(&stream, values));
    return values;
  }

  // Narrows each UTF-16 unit to a char, which is enough for ASCII texts only.
  std::string valueText(ParamID id, double v) {
    String128 s;
    EXPECT_EQ(controller->getParamStringByValue(id, v, s), kResultOk);
    std::string out;
    for (int k = 0; s[k]; ++k) out.push_back(static_cast<char>(s[k]));
    return out;
  }

  tresult parse(ParamID id, const std::string& text, double& out) {
    // Zero-filled, so the copied text ends in a terminator; the text must stay under 128
    // characters.
    String128 s{};
    for (size_t k = 0; k < text.size(); ++k) s[k] = static_cast<char16>(text[k]);
    return controller->getParamValueByString(id, s, out);
  }

  HostContext context;
  ComponentHandler handler;
  IEditController* controller = nullptr;
};

TEST_F(ControllerTest, StartValues) {
  struct Case {
    ParamID id;
    double value;
  };
  // Ids 22 and 0xFFFFFFFF belong to no parameter and read as 0.0.
  for (const Case& c : {Case{0, 0.58}, Case{14, 0.75}, Case{18, 0.0}, Case{19, 0.44}, Case{20, 0.0}, Case{21, 0.0},
                        Case{22, 0.0}, Case{0xFFFFFFFF, 0.0}}) {
    EXPECT_EQ(controller->getParamNormalized(c.id), c.value) << c.id;
  }
  EXPECT_EQ(controller->getParameterCount(), 22);
  ParameterInfo info{};
  ASSERT_EQ(controller->getParameterInfo(17, info), kResultOk);
  // Bit 0 says the parameter can be automated, bit 16 marks it as the bypass.
  EXPECT_EQ(info.flags, 0x10001);
  // Valid indexes run from 0 to 21, so 22 is the first one refused.
  EXPECT_EQ(controller->getParameterInfo(22, info), kInvalidArgument);
}

TEST_F(ControllerTest, SetParamNormalized) {
  struct Case {
    ParamID id;
    double value;
    tresult result;
    double stored;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // On/off parameters snap at the middle: 0.3 becomes 0, 0.5 and 0.6 become 1. Values slightly out
  // of range are clamped, as 1.5 to 1.0, but NaN and huge values are refused and leave the start
  // value 0.58.
  const Case cases[] = {
      {15, 0.3, kResultOk, 0.0},  {15, 0.6, kResultOk, 1.0},   {0, 1.5, kResultOk, 1.0},
      {0, -0.2, kResultOk, 0.0},  {20, 0.37, kResultOk, 0.37}, {21, 2.0, kResultOk, 1.0},
      {17, 0.5, kResultOk, 1.0},  {0, nan, kInvalidArgument, 0.58}, {0, 1e300, kInvalidArgument, 0.58},
      {0, -1e300, kInvalidArgument, 0.58},
  };
  for (const Case& c : cases) {
    void* out = nullptr;
    // A new controller for each case, so a refused value is compared with the start value and not
    // with what an earlier case stored.
    ASSERT_EQ(factory->createInstance(kControllerClassId, IEditController_iid, &out), kResultOk);
    auto* fresh = static_cast<IEditController*>(out);
    EXPECT_EQ(fresh->setParamNormalized(c.id, c.value), c.result) << c.id << " " << c.value;
    EXPECT_EQ(fresh->getParamNormalized(c.id), c.stored) << c.id << " " << c.value;
    EXPECT_EQ(fresh->release(), 0u);
  }
  EXPECT_EQ(controller->setParamNormalized(22, 0.5), kInvalidArgument);
  EXPECT_EQ(controller->getParamNormalized(22), 0.0);
}

TEST_F(ControllerTest, PresetChangeAppliesThePreset) {
  ASSERT_EQ(controller->setParamNormalized(kParamMix, 0.1), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamOutput, 0.2), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamBypass, 1.0), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamDamage, 0.3), kResultOk);
  // Eight presets lie 1/7 apart: 0.5 * 7 = 3.5 rounds up to 4, so preset 4 is loaded and 4/7 is
  // stored. Mix and Output keep the values set above, while Bypass takes the preset's.
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 0.5), kResultOk);
  for (uint32_t id = 0; id < 20; ++id) {
    double expected = kMaterialPresets[4].values[id];
    if (id == kParamMix) expected = 0.1;
    if (id == kParamOutput) expected = 0.2;
    EXPECT_EQ(controller->getParamNormalized(id), expected) << id;
  }
  EXPECT_EQ(controller->getParamNormalized(kParamDamage), 0.3);

  // The same preset value again, or one that snaps to it, recalls nothing.
  ASSERT_EQ(controller->setParamNormalized(kParamBend, 0.05), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 4.0 / 7.0), kResultOk);
  // 0.52 * 7 = 3.64 also rounds to 4, the preset already chosen. A second recall would overwrite
  // the Bend set by hand.
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 0.52), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(kParamBend), 0.05);
  EXPECT_EQ(controller->getParamNormalized(kParamMaterialPreset), 4.0 / 7.0);
  EXPECT_TRUE(handler.calls.empty());
}

TEST_F(ControllerTest, StateInAndOut) {
  ASSERT_EQ(controller->setParamNormalized(kParamBend, 0.1), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamStrain, 0.8), kResultOk);
  StateValues s = saved();
  EXPECT_EQ(s.values[kParamBend], 0.1);
  // Strain was set to 0.8, yet slots 20 to 29 are saved as 0: the controller's chunk carries
  // neither meters nor shape.
  for (int k = 20; k < 30; ++k) EXPECT_EQ(s.values[k], 0.0);

  // A processor's chunk sets ids 0 to 19, stepped ones snapped as the
  // processor takes them; its shape is ignored, meters stay.
  StateValues fromProcessor = defaultState();
  fromProcessor.values[kParamForce] = 0.9;
  // 0.3 * 7 = 2.1 snaps to 2, hence 2/7 below. The chunk's own values win over the preset it
  // names, so Force stays 0.9.
  fromProcessor.values[kParamMaterialPreset] = 0.3;
  fromProcessor.values[22] = 0.6;
  MemoryStream stream;
  writeChunk(stream, fromProcessor);
  ASSERT_EQ(controller->setComponentState(&stream), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(kParamForce), 0.9);
  EXPECT_EQ(controller->getParamNormalized(kParamBend), 0.58);
  EXPECT_EQ(controller->getParamNormalized(kParamMaterialPreset), 2.0 / 7.0);
  EXPECT_EQ(controller->getParamNormalized(kParamStrain), 0.8);

  // A damaged chunk changes nothing, through either entry.
  MemoryStream bad;
  writeChunk(bad, defaultState());
  // One flipped bit leaves the length as it was, so the damage has to be noticed from the content.
  bad.bytes[200] ^= 1;
  EXPECT_EQ(controller->setComponentState(&bad), kResultFalse);
  // The first attempt has read from the stream; without the rewind the second could fail merely
  // for lack of data.
  bad.rewind();
  EXPECT_EQ(controller->setState(&bad), kResultFalse);
  EXPECT_EQ(controller->setComponentState(nullptr), kResultFalse);
  EXPECT_EQ(controller->getParamNormalized(kParamForce), 0.9);

  // Its own chunk restores its values.
  MemoryStream own;
  ASSERT_EQ(controller->getState(&own), kResultOk);
  // Moves Force away from the saved 0.9, so that the restore can be seen.
  ASSERT_EQ(controller->setParamNormalized(kParamForce, 0.0), kResultOk);
  own.rewind();
  ASSERT_EQ(controller->setState(&own), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(kParamForce), 0.9);

  MemoryStream refusing;
  // A stream that takes no bytes must make getState report failure.
  refusing.refuse = true;
  EXPECT_EQ(controller->getState(&refusing), kResultFalse);
}

// The road of a reload: the processor's saved chunk handed to the controller.
TEST_F(ControllerTest, FollowsTheProcessorsState) {
  void* out = nullptr;
  ASSERT_EQ(factory->createInstance(kProcessorClassId, IComponent_iid, &out), kResultOk);
  auto* processor = static_cast<IComponent*>(out);
  StateValues s = defaultState();
  s.values[kParamTexture] = 0.77;
  // Slot 25 is a shape cell; it travels in the processor's chunk but must not disturb ids 0 to 19.
  s.values[25] = 0.5;
  MemoryStream in;
  writeChunk(in, s);
  ASSERT_EQ(processor->setState(&in), kResultOk);
  MemoryStream chunk;
  ASSERT_EQ(processor->getState(&chunk), kResultOk);
  ASSERT_EQ(controller->setComponentState(&chunk), kResultOk);
  for (uint32_t id = 0; id < 20; ++id) EXPECT_EQ(controller->getParamNormalized(id), s.values[id]) << id;
  EXPECT_EQ(processor->release(), 0u);
}

TEST_F(ControllerTest, TextRoundTrips) {
  struct Shown {
    ParamID id;
    double value;
    const char* text;
  };
  for (const Shown& c : {Shown{kParamOutput, 0.75, "0.0"}, Shown{kParamRepairTime, 0.5, "0.80"},
                         Shown{kParamMaterialPreset, 0.5, "CRYSTAL BLOOM"}, Shown{kParamBypass, 0.5, "ON"},
                         Shown{kParamDamage, 0.25, "25"}}) {
    EXPECT_EQ(valueText(c.id, c.value), c.text);
  }
  String128 s;
  EXPECT_EQ(controller->getParamStringByValue(22, 0.5, s), kInvalidArgument);

  struct Typed {
    ParamID id;
    const char* text;
    tresult result;
    double value;
  };
  // A unit after the number is accepted, and 150 percent is clamped to 1.0. Names must match in
  // case; STEEL CHAMBER is preset 6, hence 6/7.
  for (const Typed& c : {Typed{kParamOutput, "-6 dB", kResultOk, 0.5}, Typed{kParamBend, "150", kResultOk, 1.0},
                         Typed{kParamMaterialPreset, "STEEL CHAMBER", kResultOk, 6.0 / 7.0},
                         Typed{kParamMaterialPreset, "steel chamber", kResultFalse, -1.0},
                         Typed{kParamBypass, "on", kResultFalse, -1.0}, Typed{kParamBypass, "ON", kResultOk, 1.0},
                         Typed{22, "1", kInvalidArgument, -1.0}}) {
    // Lies outside the normalized range, so it shows that a refused text leaves the output
    // untouched.
    double v = -1.0;
    EXPECT_EQ(parse(c.id, c.text, v), c.result) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  double v = -1.0;
  EXPECT_EQ(controller->getParamValueByString(0, nullptr, v), kInvalidArgument);

  // Every continuous parameter's text reads back to (nearly) the same value.
  for (ParamID id = 0; id < 22; ++id) {
    // These are stepped: 0.25 would snap and could not read back.
    if (id >= kParamHoldShape && id <= kParamMaterialPreset) continue;
    for (double x : {0.0, 0.25, 0.5, 1.0}) {
      double back = -1.0;
      ASSERT_EQ(parse(id, valueText(id, x), back), kResultOk) << id;
      // Text in whole percent can be off by 0.005, which this tolerance covers.
      EXPECT_NEAR(back, x, 0.006) << id << " " << valueText(id, x);
    }
  }
  for (int k = 0; k < 8; ++k) {
    double back = -1.0;
    ASSERT_EQ(parse(kParamMaterialPreset, valueText(kParamMaterialPreset, k / 7.0), back), kResultOk);
    // A name stands for an exact step, so no tolerance is needed.
    EXPECT_EQ(back, k / 7.0);
  }
  EXPECT_EQ(controller->normalizedParamToPlain(kParamOutput, 0.5), -6.0);
  EXPECT_EQ(controller->plainParamToNormalized(kParamOutput, -6.0), 0.5);
  EXPECT_EQ(controller->normalizedParamToPlain(22, 0.5), 0.0);
}

TEST_F(ControllerTest, InitializeTerminateAndHeldObjects) {
  HostContext other;
  ConnectionPeer peer;
  ASSERT_EQ(controller->initialize(&context), kResultOk);
  // A second initialize is refused and takes no reference to its context; the first one stays
  // held.
  EXPECT_EQ(controller->initialize(&other), kResultFalse);
  EXPECT_EQ(context.refs, 2);
  EXPECT_EQ(other.refs, 1);

  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  // Setting the same handler twice must still leave one held reference: 2 in all, not 3.
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  EXPECT_EQ(handler.refs, 2);
  ComponentHandler second;
  ASSERT_EQ(controller->setComponentHandler(&second), kResultOk);
  EXPECT_EQ(handler.refs, 1);
  EXPECT_EQ(second.refs, 2);
  ASSERT_EQ(controller->setComponentHandler(nullptr), kResultOk);
  EXPECT_EQ(second.refs, 1);
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);

  void* out = nullptr;
  // queryInterface adds a reference to the controller, which own must give back before the count
  // can reach 0.
  ASSERT_EQ(controller->queryInterface(IConnectionPoint_iid, &out), kResultOk);
  auto* own = static_cast<IConnectionPoint*>(out);
  ASSERT_EQ(own->connect(&peer), kResultOk);
  // Only one peer is held at a time, and the controller cannot be its own peer.
  EXPECT_EQ(own->connect(&peer), kResultFalse);
  EXPECT_EQ(own->connect(own), kInvalidArgument);
  Message message;
  EXPECT_EQ(own->notify(&message), kResultFalse);
  EXPECT_EQ(own->notify(nullptr), kInvalidArgument);

  ASSERT_EQ(controller->setParamNormalized(kParamBend, 0.2), kResultOk);
  // Drops the context, the handler and the peer together, so the disconnect below finds nothing to
  // part from.
  ASSERT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(context.refs, 1);
  EXPECT_EQ(handler.refs, 1);
  EXPECT_EQ(peer.refs, 1);
  EXPECT_EQ(own->disconnect(&peer), kResultFalse);
  EXPECT_EQ(controller->getParamNormalized(kParamBend), 0.2);  // values survive
  // After terminate a new session may start, even with another context.
  ASSERT_EQ(controller->initialize(&other), kResultOk);
  ASSERT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(other.refs, 1);

  // The last release drops everything still held.
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  ASSERT_EQ(controller->initialize(&context), kResultOk);
  ASSERT_EQ(own->connect(&peer), kResultOk);
  // Gives back the reference from queryInterface, so the next release is the last. No terminate
  // comes before it: destruction itself must let go of the handler, context and peer.
  own->release();
  EXPECT_EQ(controller->release(), 0u);
  // Keeps TearDown from calling into the destroyed object; it still checks the context and handler
  // counts.
  controller = nullptr;
  EXPECT_EQ(peer.refs, 1);
}

// A host may pass no context at all; the controller starts the same and holds
// nothing, and only the first initialize of a session counts.
TEST_F(ControllerTest, InitializeWithAnyContext) {
  checkInitializeContexts<IEditController>(factory, kControllerClassId, IEditController_iid, [](IEditController& fresh) {
    // Bend is continuous, so 0.25 must come back unsnapped.
    EXPECT_EQ(fresh.setParamNormalized(kParamBend, 0.25), kResultOk);
    EXPECT_EQ(fresh.getParamNormalized(kParamBend), 0.25);
  });
}

TEST_F(ControllerTest, OtherViewNamesGiveNoView) {
  // Near misses in case, length and trailing space: the view name has to match exactly.
  for (const char* name : {"Editor", "editor2", "edito", "", "editor "}) {
    EXPECT_EQ(controller->createView(name), nullptr) << name;
  }
  EXPECT_EQ(controller->createView(nullptr), nullptr);
}

}  // namespace
}  // namespace plomir::test
