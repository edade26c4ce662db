#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/bundle_loader.h"
#include "tools/host_session.h"
#include "tools/live_engine.h"
#include "tools/live_handler.h"

namespace plomir::test {

using namespace plomir::tool;

// The bundle of this build in a session driven by the live engine, as plomir
// live drives it, with the server's periods played by the test.
struct LivePlugin {
    LoadedBundle bundle;
    Session session;
    LiveEngine engine{session};
    LiveHandler handler{engine};

    void open() {
        std::string error;
        ASSERT_TRUE(bundle.load(PLOMIR_BUNDLE_DIR, error)) << error;
        ASSERT_TRUE(session.open(*bundle.factory(), error)) << error;
        session.controller->setComponentHandler(&handler);
    }
    void start(int32 block) {
        std::string error;
        ASSERT_TRUE(engine.start(48000.0, block, nullptr, error)) << error;
    }
    IEditController& controller() { return *session.controller; }
    ~LivePlugin() {
        engine.stop();
        if (session.controller) session.controller->setComponentHandler(nullptr);
    }
};

// A period of a stereo input with sound in both channels, and room for the output.
struct Period {
    std::vector<float> in[2];
    std::vector<float> out[2];
    const float* inPtr[2];
    float* outPtr[2];

    Period(int32 frames, uint32_t seed) {
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].resize(static_cast<size_t>(frames));
            out[ch].assign(static_cast<size_t>(frames), 0.0f);
            for (float& v : in[ch]) {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / static_cast<float>(1 << 24);
            }
            inPtr[ch] = in[ch].data();
            outPtr[ch] = out[ch].data();
        }
    }
    int32 frames() const { return static_cast<int32>(in[0].size()); }
};

}  // namespace plomir::test
