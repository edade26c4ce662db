/*
 * Tests what recalling a preset and randomizing do to a controller and what they tell the host. A
 * handler in the host's place records edits and group calls, so their exact order can be compared
 * along with the stored values. Random draws are checked by replaying them from the same 64-bit
 * state in parameter id order. Where a handler is set, it is set back to null before the
 * controller is released.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "editor/preset_actions.h"
#include "params/param_table.h"
#include "tests/editor/editor_host.h"

namespace plomir::test {
namespace {

using Calls = std::vector<Call>;

// A controller with a recording handler, no view: the actions work on the
// controller alone.
class PresetActionsTest : public ::testing::Test {
protected:
    RecordingHandler handler{true};
    MaterialController* controller = nullptr;

    void SetUp() override {
        controller = createMaterialController();
        ASSERT_NE(controller, nullptr);
        controller->setComponentHandler(&handler);
    }
    void TearDown() override {
        controller->setComponentHandler(nullptr);
        controller->release();
    }
};

TEST_F(PresetActionsTest, RecallIsOneGroupFollowedByARepairNowPulse) {
    const MaterialPreset& row = kMaterialPresets[3];
    recallMaterialPreset(*controller, 3);

    for (uint32_t id = 0; id < kEditableParamCount; ++id) EXPECT_EQ(controller->values[id], row.values[id]);
    EXPECT_EQ(controller->values[kParamBend], 0.59);
    EXPECT_EQ(controller->values[kParamMix], 0.62);
    EXPECT_EQ(controller->values[kParamOutput], 0.7);
    EXPECT_EQ(controller->values[kParamMaterialPreset], 3.0 / 7.0);

    // The group opens, all parameters begin, all values are performed, all end and the group
    // closes. The preset's own edit precedes the values it brings, so a host that echoes edits
    // meets the pick first.
    Calls expected{startGroup()};
    for (uint32_t id = 0; id < kEditableParamCount; ++id) expected.push_back(begin(id));
    expected.push_back(perform(kParamMaterialPreset, 3.0 / 7.0));
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id != kParamMaterialPreset) expected.push_back(perform(id, row.values[id]));
    }
    for (uint32_t id = 0; id < kEditableParamCount; ++id) expected.push_back(end(id));
    expected.push_back(finishGroup());
    // The pulse follows the closed group as two separate edits, up to 1.0 and back to 0.0.
    for (const Call& call : {begin(16), perform(16, 1.0), end(16), begin(16), perform(16, 0.0), end(16)}) {
        expected.push_back(call);
    }
    EXPECT_EQ(handler.calls, expected);
    EXPECT_EQ(handler.refs, 2);  // the controller's reference only
}

TEST_F(PresetActionsTest, RecallTakesThePresetIndexModuloEight) {
    // The index wraps downwards too: the C++ remainder of -1 by 8 is -1, yet preset 7 is expected.
    // INT32_MIN is a multiple of 8 and lands on 0; negating it on the way would overflow.
    const int32_t cases[][2] = {{-1, 7}, {8, 0}, {-8, 0}, {15, 7}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        recallMaterialPreset(*controller, c[0]);
        for (uint32_t id = 0; id < kEditableParamCount; ++id) {
            EXPECT_EQ(controller->values[id], kMaterialPresets[c[1]].values[id]) << c[0] << " id " << id;
        }
    }
}

TEST_F(PresetActionsTest, GroupBracketOnlyWhenOfferedAndStarted) {
    struct Case {
        bool offer;
        Steinberg::tresult startResult;
        bool started;
        bool finished;
    };
    // A host can offer groups and still refuse to start one: the start call is then recorded, but
    // no finish may follow.
    const Case cases[] = {
        {true, Steinberg::kResultOk, true, true},
        {true, Steinberg::kResultFalse, true, false},
        {false, Steinberg::kResultOk, false, false},
    };
    for (const Case& c : cases) {
        handler.offerGroups = c.offer;
        handler.startGroupResult = c.startResult;
        handler.calls.clear();
        randomizeParams(*controller);
        Calls edits;
        int32_t starts = 0, finishes = 0;
        for (const Call& call : handler.calls) {
            if (call.kind == HostCall::kStartGroup) ++starts;
            else if (call.kind == HostCall::kFinishGroup) ++finishes;
            else edits.push_back(call);
        }
        EXPECT_EQ(starts, c.started ? 1 : 0);
        EXPECT_EQ(finishes, c.finished ? 1 : 0);
        if (c.started) {
            EXPECT_EQ(handler.calls.front(), startGroup());
        }
        if (c.finished) {
            EXPECT_EQ(handler.calls.back(), finishGroup());
        }
        ASSERT_EQ(edits.size(), 54u);
        EXPECT_EQ(edits[18], perform(kParamMaterialPreset, controller->values[kParamMaterialPreset]));
        for (const Call& call : edits) {
            EXPECT_NE(call.id, kParamMix);
            EXPECT_NE(call.id, kParamOutput);
        }
        // Checked after every case, as a reference taken and not given back would add up over the
        // rounds.
        EXPECT_EQ(handler.refs, 2);
    }
}

TEST(RandomDrawTest, FirstDrawFromStateOne) {
    // Dropping 11 bits leaves 53, which a double holds exactly, and the factor 2^-53 maps them
    // into the range from 0 to just below 1.
    const double first = static_cast<double>(0x47E4CE4B896CDD1Dull >> 11) * 0x1.0p-53;
    EXPECT_NEAR(first, 0.2808, 5e-5);
    struct Case {
        int32_t stepCount;
        double expected;
    };
    // The same draw of about 0.2808 serves all cases: it stays as it is for step count 0, gives 0
    // for step count 1 and 2/7 for step count 7.
    const Case cases[] = {{0, first}, {1, 0.0}, {7, 2.0 / 7.0}};
    for (const Case& c : cases) {
        uint64_t state = 1;
        EXPECT_EQ(drawRandomValue(state, c.stepCount), c.expected) << c.stepCount;
        EXPECT_EQ(state, 0x2000001ull);
    }
}

TEST_F(PresetActionsTest, RandomizeContinuesTheControllersSequence) {
    controller->randomState = 1;
    const uint32_t counter = randomSeedCounter.load();
    randomizeParams(*controller);
    EXPECT_EQ(randomSeedCounter.load(), counter);  // a seeded state is not seeded again

    uint64_t state = 1;
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        // These two keep their starting values and use up no draw; one spent here would shift
        // every later parameter in the replay.
        if (id == kParamMix || id == kParamOutput) {
            EXPECT_EQ(controller->values[id], kMaterialPresets[0].values[id]);
            continue;
        }
        EXPECT_EQ(controller->values[id], drawRandomValue(state, kParamTable[id].stepCount)) << "id " << id;
    }
    EXPECT_EQ(controller->randomState, state);
}

TEST(RandomizeSeedTest, SeedsDifferPerControllerAndDrawsDifferPerCall) {
    MaterialController* first = createMaterialController();
    ASSERT_NE(first, nullptr);
    const uint32_t counter = randomSeedCounter.load();
    randomizeParams(*first);
    EXPECT_EQ(randomSeedCounter.load(), counter + 1);
    EXPECT_NE(first->randomState, 0u);

    // The seed follows from the counter and the object's address.
    const uint64_t mixed = (static_cast<uint64_t>(counter + 1) * 0x9E3779B97F4A7C15ull) ^
                           static_cast<uint64_t>(reinterpret_cast<uintptr_t>(first));
    // Xor with an equal value would give zero, so that one case takes a fixed substitute and the
    // state does not start at zero.
    uint64_t state = mixed == 0xD1B54A32D192ED03ull ? 0xA0761D6478BD642Full : mixed ^ 0xD1B54A32D192ED03ull;
    EXPECT_EQ(first->values[kParamBend], drawRandomValue(state, 0));

    double firstSet[kEditableParamCount];
    for (uint32_t id = 0; id < kEditableParamCount; ++id) firstSet[id] = first->values[id];
    randomizeParams(*first);
    EXPECT_NE(first->values[kParamBend], firstSet[kParamBend]);
    first->release();

    MaterialController* second = createMaterialController();  // may well reuse the address
    ASSERT_NE(second, nullptr);
    // The counter has moved on, so the seed's input differs even if this object got the first
    // one's address.
    randomizeParams(*second);
    EXPECT_NE(second->values[kParamBend], firstSet[kParamBend]);
    second->release();
}

// A host that hands every edit back to the controller through
// setParamNormalized, and counts restartComponent calls.
class EchoingHandler : public RecordingHandler {
public:
    // Held without a reference and used by performEdit without a check, so it must be set before
    // the first edit.
    MaterialController* controller = nullptr;
    int32_t restarts = 0;
    EchoingHandler() : RecordingHandler(true) {}
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        RecordingHandler::performEdit(id, v);
        // Calls back into the controller while the action that sent the edit is still running, so
        // values are set underneath it.
        return controller->setParamNormalized(id, v);
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override {
        ++restarts;
        return Steinberg::kResultOk;
    }
};

// The editor reports every value a pick changes with its own edits, so its
// picks ask the host for no read-back, even when the host echoes the edits;
// a pick the host makes itself does.
TEST(PresetActionsHostTest, EditorPicksNeedNoRestart) {
    MaterialController* controller = createMaterialController();
    ASSERT_NE(controller, nullptr);
    EchoingHandler handler;
    handler.controller = controller;
    controller->setComponentHandler(&handler);

    recallMaterialPreset(*controller, 5);
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        EXPECT_EQ(controller->values[id], kMaterialPresets[5].values[id]);
    }
    randomizeParams(*controller);
    // Recalls the preset the random draw landed on, so the preset parameter itself does not
    // change.
    recallMaterialPreset(*controller, presetIndexOf(controller->values[kParamMaterialPreset]));  // the same one
    recallMaterialPreset(*controller, 2);
    EXPECT_EQ(handler.restarts, 0);

    ASSERT_EQ(controller->setParamNormalized(kParamMaterialPreset, 6.0 / 7.0), Steinberg::kResultOk);
    EXPECT_EQ(handler.restarts, 1);
    controller->setComponentHandler(nullptr);
    controller->release();
}

}  // namespace
}  // namespace plomir::test
