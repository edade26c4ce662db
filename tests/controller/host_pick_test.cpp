// A material picked by the host (its generic control, a lane) through the
// built bundle's controller: the controller loads the material and asks the
// host once to read every value back.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "tests/processor/processor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A component handler that answers kParamValuesChanged as Ardour 7.3 does:
// from inside restartComponent it reads every parameter with
// getParamNormalized and keeps what changed as its own copy, which it shows,
// automates from and saves. picksInside makes it set Material Preset from
// inside the call, one value per call, as a host whose control echoes the
// change might.
struct ReadBackHandler : ComponentHandler {
  IEditController* controller = nullptr;
  std::vector<double> shown;
  std::vector<ParamID> changed;
  int32_t restarts = 0;
  int32_t depth = 0;
  int32_t deepest = 0;
  std::deque<double> picksInside;

  void showAll() {
    shown.clear();
    for (int32 k = 0; k < controller->getParameterCount(); ++k) {
      ParameterInfo info{};
      EXPECT_EQ(controller->getParameterInfo(k, info), kResultOk);
      shown.push_back(controller->getParamNormalized(info.id));
    }
  }

  tresult PLUGIN_API restartComponent(int32 flags) override {
    ComponentHandler::restartComponent(flags);
    ++restarts;
    deepest = std::max(deepest, ++depth);
    if (flags & kParamValuesChanged) {
      changed.clear();
      for (size_t id = 0; id < shown.size(); ++id) {
        const double v = controller->getParamNormalized(static_cast<ParamID>(id));
        if (v != shown[id]) changed.push_back(static_cast<ParamID>(id));
        shown[id] = v;
      }
      if (!picksInside.empty()) {
        const double v = picksInside.front();
        picksInside.pop_front();
        EXPECT_EQ(controller->setParamNormalized(kParamMaterialPreset, v), kResultOk);
      }
    }
    --depth;
    return kResultOk;
  }
};

const std::string kRestartCall = "restart " + std::to_string(static_cast<int>(kParamValuesChanged));

class HostPickTest : public LoadedModule {
 protected:
  void SetUp() override {
    LoadedModule::SetUp();
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(kControllerClassId, IEditController_iid, &out), kResultOk);
    controller = static_cast<IEditController*>(out);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    handler.controller = controller;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    handler.showAll();
    handler.calls.clear();
  }
  void TearDown() override {
    controller->terminate();
    EXPECT_EQ(controller->release(), 0u);
    EXPECT_EQ(handler.refs, 1);
    LoadedModule::TearDown();
  }

  // What the host should show after picking material k from `before`.
  static std::vector<double> picked(const std::vector<double>& before, int k) {
    std::vector<double> v = before;
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      if (id != kParamMix && id != kParamOutput) v[id] = kMaterialPresets[k].values[id];
    }
    return v;
  }

  ReadBackHandler handler;
  IEditController* controller = nullptr;
};

TEST_F(HostPickTest, HostSeesThePickedMaterialAfterOneNotification) {
  ASSERT_EQ(controller->setParamNormalized(kParamMix, 0.3), kResultOk);
  handler.shown[kParamMix] = 0.3;  // the host knows what it set itself
  const std::vector<double> before = handler.shown;

  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 5.0 / 7.0), kResultOk);
  EXPECT_EQ(handler.restarts, 1);
  EXPECT_EQ(handler.calls, std::vector<std::string>{kRestartCall});
  EXPECT_EQ(handler.deepest, 1);
  EXPECT_EQ(handler.shown, picked(before, 5));
  EXPECT_EQ(handler.shown[kParamMix], 0.3);
  // Every parameter the material sets differently was news to the host.
  const std::vector<double> expected = picked(before, 5);
  size_t differing = 0;
  for (size_t id = 0; id < before.size(); ++id) differing += expected[id] != before[id] ? 1u : 0u;
  EXPECT_EQ(handler.changed.size(), differing);
  EXPECT_GE(differing, 15u);

  // The same material again, by any value that snaps to it, is no new pick.
  for (double v : {5.0 / 7.0, 0.70, 0.75}) {
    ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, v), kResultOk);
  }
  EXPECT_EQ(handler.restarts, 1);
  // Nor is any other parameter's change.
  ASSERT_EQ(controller->setParamNormalized(kParamBend, 0.1), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 5.0 / 7.0), kResultOk);
  EXPECT_EQ(handler.restarts, 1);
  EXPECT_EQ(controller->getParamNormalized(kParamBend), 0.1);
}

TEST_F(HostPickTest, NoHandlerNoNotificationAndTheMaterialStillLoads) {
  ASSERT_EQ(controller->setComponentHandler(nullptr), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 1.0), kResultOk);
  EXPECT_EQ(handler.restarts, 0);
  EXPECT_EQ(controller->getParamNormalized(kParamBend), kMaterialPresets[7].values[kParamBend]);
}

// A host that sets Material Preset from inside its read-back: the same value
// changes nothing; another material loads and is reported once more after the
// call returns, never from inside it; a pick inside that second report is the
// host's own to read.
TEST_F(HostPickTest, PickFromInsideTheNotificationDoesNotRecurse) {
  struct Case {
    const char* what;
    std::deque<double> inside;
    int restarts;
    int material;  // what the controller holds and the host shows afterwards
    bool hostUpToDate;
  };
  const Case cases[] = {
      {"the same material", {2.0 / 7.0}, 1, 2, true},
      {"another material", {6.0 / 7.0}, 2, 6, true},
      {"another in each report", {6.0 / 7.0, 1.0, 3.0 / 7.0}, 2, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 0.0), kResultOk);
    handler.showAll();
    handler.restarts = 0;
    handler.deepest = 0;
    handler.picksInside = c.inside;
    ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 2.0 / 7.0), kResultOk);
    handler.picksInside.clear();
    EXPECT_EQ(handler.restarts, c.restarts);
    EXPECT_EQ(handler.deepest, 1);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
      if (id == kParamMix || id == kParamOutput) continue;
      EXPECT_EQ(controller->getParamNormalized(id), kMaterialPresets[c.material].values[id]) << id;
      if (c.hostUpToDate) {
        EXPECT_EQ(handler.shown[id], kMaterialPresets[c.material].values[id]) << id;
      }
    }
  }
}

// The host may drop or swap its handler from inside the notification.
TEST_F(HostPickTest, HandlerReplacedInsideTheNotification) {
  struct Swapping : ReadBackHandler {
    ComponentHandler* next = nullptr;
    tresult PLUGIN_API restartComponent(int32 flags) override {
      ReadBackHandler::restartComponent(flags);
      return controller->setComponentHandler(next);
    }
  };
  Swapping swapping;
  ComponentHandler other;
  swapping.controller = controller;
  swapping.next = &other;
  swapping.showAll();
  ASSERT_EQ(controller->setComponentHandler(&swapping), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 3.0 / 7.0), kResultOk);
  EXPECT_EQ(swapping.restarts, 1);
  EXPECT_EQ(swapping.refs, 1);
  EXPECT_EQ(other.refs, 2);
  ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 4.0 / 7.0), kResultOk);
  EXPECT_EQ(other.calls, std::vector<std::string>{kRestartCall});
  ASSERT_EQ(controller->setComponentHandler(nullptr), kResultOk);
  EXPECT_EQ(other.refs, 1);
}

}  // namespace
}  // namespace plomir::test
