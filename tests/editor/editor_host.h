#pragma once

// The editor driven headless: a real controller with a recording handler and
// a view attached to the fake window layer.

#include <cstdint>

#include <gtest/gtest.h>

#include "controller/material_controller.h"
#include "editor/material_view.h"
#include "tests/editor/fake_platform.h"
#include "tests/editor/host_doubles.h"

namespace plomir::test {

// A real controller with a recording handler and a view not attached yet.
class ViewFixture : public ::testing::Test {
protected:
    RecordingHandler handler{false};
    MaterialController* controller = nullptr;
    MaterialView* view = nullptr;
    int parentWindow = 0;

    void SetUp() override {
        resetFakePlatform();
        controller = createMaterialController();
        ASSERT_NE(controller, nullptr);
        controller->setComponentHandler(&handler);
        view = static_cast<MaterialView*>(createMaterialView(controller));
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override {
        if (view != nullptr) view->release();
        if (controller != nullptr) {
            controller->setComponentHandler(nullptr);
            controller->release();
        }
    }
};

// The same view attached to the fake window layer; input goes in through the
// callbacks the window was given.
class EditorFixture : public ViewFixture {
protected:
    EditorCallbacks* window = nullptr;

    void SetUp() override {
        ViewFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(view->attached(&parentWindow, kHostWindowType), Steinberg::kResultOk);
        window = fakePlatform.lastCallbacks;
        ASSERT_NE(window, nullptr);
        handler.calls.clear();
    }

    void useGroupingHandler() {
        handler.offerGroups = true;
    }

    double value(uint32_t id) const { return controller->values[id]; }
    int32_t presents() const { return fakePlatform.presented; }
};

}  // namespace plomir::test
