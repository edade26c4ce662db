// CUSTOM in a host that carries values as 32-bit floats. Ardour 7 keeps every
// VST 3 parameter as a float and hands each edit straight back to the
// controller, so a preset's 0.97 returns as 0.97000003.

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "editor/draw/editor_frame.h"
#include "params/param_table.h"
#include "params/param_text.h"
#include "tests/editor/editor_host.h"

namespace plomir::test {
namespace {

using namespace Steinberg;

// Every value the host forwards, back to the controller included, is rounded
// to a float first.
class FloatHost : public RecordingHandler {
public:
    Vst::IEditController* controller = nullptr;
    int32_t rounded = 0;  // forwarded values the rounding changed

    FloatHost() : RecordingHandler(false) {}

    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
        const float kept = static_cast<float>(v);
        if (static_cast<double>(kept) != v) ++rounded;
        RecordingHandler::performEdit(id, kept);
        return controller->setParamNormalized(id, kept);
    }
};

class FloatHostTest : public EditorFixture {
protected:
    FloatHost host;

    void SetUp() override {
        EditorFixture::SetUp();
        if (HasFatalFailure()) return;
        host.controller = controller;
        controller->setComponentHandler(&host);
    }
    void TearDown() override {
        controller->setComponentHandler(nullptr);
        EditorFixture::TearDown();
    }

    void click(int32_t x, int32_t y) {
        window->mouseDown(x, y, false, false);
        window->mouseUp(x, y);
    }
    void pickFromList(int32_t material) {
        click(500, 60);
        click(500, 103 + 36 * material + 10);
    }
    int32_t material() const { return static_cast<int32_t>(value(kParamMaterialPreset) * 7.0 + 0.5); }
};

TEST_F(FloatHostTest, MaterialsPickedWithTheArrowsOrTheListAreNotCustom) {
    for (int32_t step = 1; step <= kPresetCount; ++step) {
        click(780, 60);
        EXPECT_EQ(material(), step % kPresetCount);
        EXPECT_FALSE(differsFromPreset(controller->values)) << "next arrow to " << material();
    }
    for (int32_t step = 1; step <= kPresetCount; ++step) {
        click(400, 60);
        EXPECT_FALSE(differsFromPreset(controller->values)) << "previous arrow to " << material();
    }
    for (int32_t m = 0; m < kPresetCount; ++m) {
        pickFromList(m);
        EXPECT_EQ(material(), m);
        EXPECT_FALSE(differsFromPreset(controller->values)) << "list row " << m;
    }
    // The host did move values off their presets.
    EXPECT_GT(host.rounded, 0);
}

// One step of any compared value as the editor shows it, taken through the
// same float host, lights CUSTOM. The material itself is not stepped: a new
// material recalls its own preset.
TEST_F(FloatHostTest, OneDisplayedStepOfAnyComparedValueIsCustom) {
    for (int32_t m = 0; m < kPresetCount; ++m) {
        for (uint32_t id = 0; id < kEditableParamCount; ++id) {
            if (id == kParamRepairNow || id == kParamBypass || id == kParamMaterialPreset) continue;
            pickFromList(m);
            ASSERT_FALSE(differsFromPreset(controller->values));
            const double shown = value(id);
            double step = id == kParamRepairTime || id == kParamMotionRate ? 0.01 : id == kParamOutput ? 0.1 : 1.0;
            double stepped = plainToParam(id, paramToPlain(id, shown) + step);
            if (stepped == shown) stepped = plainToParam(id, paramToPlain(id, shown) - step);
            char before[64];
            char after[64];
            formatParamValue(id, shown, before);
            formatParamValue(id, static_cast<float>(stepped), after);
            EXPECT_STRNE(before, after) << "id " << id << " material " << m;
            ASSERT_EQ(host.performEdit(id, stepped), kResultOk);
            EXPECT_TRUE(differsFromPreset(controller->values)) << "id " << id << " material " << m;
        }
    }
}

}  // namespace
}  // namespace plomir::test
