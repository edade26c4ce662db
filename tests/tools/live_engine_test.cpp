// The audio path of plomir live without a server: the engine driven period by
// period as the JACK callback drives it, with the bundle of this build.

#include <atomic>
#include <cstdio>
#include <thread>

#include "params/param_table.h"
#include "tests/tools/live_engine_host.h"
#include "tools/live_state.h"
#include "tools/preset_state.h"
#include "tools/safe_output.h"
#include "tools/vst_preset_file.h"

namespace plomir::test {
namespace {

std::string statePath(const char* name) { return std::string(PLOMIR_TEST_DIR) + "/live-engine-" + name; }

// An edit through the component handler reaches the processor at the next
// period's first sample: until then the output is that of a twin without the
// edit, from then on it differs. The saved state holds it, and a new session
// restores it.
TEST(LiveEngineTest, EditChangesTheNextPeriodAndTheSavedState) {
    LivePlugin edited;
    LivePlugin twin;
    edited.open();
    twin.open();
    edited.start(256);
    twin.start(256);
    for (uint32_t k = 0; k < 4; ++k) {
        Period a(256, k + 1);
        Period b(256, k + 1);
        if (k == 2) edited.handler.performEdit(kParamBend, 0.05);
        edited.engine.process(a.inPtr, a.outPtr, 256);
        twin.engine.process(b.inPtr, b.outPtr, 256);
        if (k < 2) {
            EXPECT_EQ(a.out[0], b.out[0]) << "period " << k;
            EXPECT_EQ(a.out[1], b.out[1]) << "period " << k;
        } else {
            EXPECT_NE(a.out[0], b.out[0]) << "period " << k;
        }
    }
    EXPECT_EQ(edited.engine.framesProcessed(), 1024u);

    edited.engine.stop();
    edited.controller().setParamNormalized(kParamBend, 0.05);
    std::string error;
    const std::string path = statePath("edit.vstpreset");
    std::remove(path.c_str());
    ASSERT_TRUE(saveState(*edited.bundle.factory(), path, edited.session, error)) << error;

    LivePlugin restored;
    restored.open();
    StateRestore result = StateRestore::kNone;
    std::string message;
    ASSERT_TRUE(restoreState(*restored.bundle.factory(), path, restored.session, result, message, error)) << error;
    EXPECT_EQ(result, StateRestore::kRestored) << message;
    EXPECT_EQ(restored.controller().getParamNormalized(kParamBend), 0.05);
    MemoryStream saved, again;
    edited.session.component->getState(&saved);
    restored.session.component->getState(&again);
    EXPECT_EQ(saved.bytes, again.bytes);
}

// Edits the audio thread has not taken when the program ends go to the
// processor in a flush, so the saved state still holds them.
TEST(LiveEngineTest, EditsLeftInTheRingReachTheState) {
    LivePlugin plugin;
    plugin.open();
    plugin.start(256);
    plugin.handler.performEdit(kParamMix, 0.25);
    plugin.engine.stop();
    ASSERT_TRUE(plugin.engine.flushEdits());
    MemoryStream state;
    ASSERT_EQ(plugin.session.component->getState(&state), kResultOk);
    state.position = 0;
    LivePlugin fresh;
    fresh.open();
    ASSERT_EQ(fresh.session.controller->setComponentState(&state), kResultOk);
    EXPECT_EQ(fresh.controller().getParamNormalized(kParamMix), 0.25);
}

// A state file that cannot be read back (not a preset file, one of another
// plug-in, a state the plug-in refuses) is set aside under a new name, never
// left where the next save would overwrite it; a missing file is no state.
TEST(LiveEngineTest, UnreadableStateIsSetAside) {
    const std::string otherClass = std::string(32, 'A');
    const std::vector<uint8_t> foreign = buildPresetFile(otherClass, {1, 2, 3, 4}, {}, "");
    LivePlugin plugin;
    plugin.open();
    std::string classId, name, category, error;
    ASSERT_TRUE(processorClass(*plugin.bundle.factory(), classId, name, category, error)) << error;
    const std::vector<uint8_t> refused = buildPresetFile(classId, {9, 9, 9}, {}, "");
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"text.vstpreset", {'h', 'e', 'l', 'l', 'o'}, "truncated"},
        {"foreign.vstpreset", foreign, "a preset of another plug-in"},
        {"refused.vstpreset", refused, "the plug-in refuses its Comp chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = statePath(c.file);
        ASSERT_TRUE(writeWholeFile(path, c.bytes.data(), c.bytes.size(), error)) << error;
        StateRestore result = StateRestore::kNone;
        std::string message;
        ASSERT_TRUE(restoreState(*plugin.bundle.factory(), path, plugin.session, result, message, error)) << error;
        EXPECT_EQ(result, StateRestore::kSetAside);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        const size_t at = message.find("set aside as ");
        ASSERT_NE(at, std::string::npos) << message;
        const std::string aside = message.substr(at + 13, message.find(',', at) - at - 13);
        std::vector<uint8_t> kept;
        std::string reason;
        EXPECT_TRUE(readWholeFile(aside, kept, reason)) << aside;
        EXPECT_EQ(kept, c.bytes);
        EXPECT_FALSE(readWholeFile(path, kept, reason)) << "the file is no longer at its place";
        std::remove(aside.c_str());
    }
    StateRestore result = StateRestore::kRestored;
    std::string message;
    EXPECT_TRUE(restoreState(*plugin.bundle.factory(), statePath("never-saved.vstpreset"), plugin.session, result,
                             message, error));
    EXPECT_EQ(result, StateRestore::kNone);
}

// A period longer than the set-up block (the server grew it, the main thread
// has not set the processor up anew yet) goes in pieces of the block, with
// the sound of those pieces played one by one.
TEST(LiveEngineTest, LongPeriodGoesInBlocks) {
    LivePlugin whole;
    LivePlugin pieces;
    whole.open();
    pieces.open();
    whole.start(256);
    pieces.start(256);
    Period a(700, 7);
    whole.engine.process(a.inPtr, a.outPtr, 700);
    Period b(700, 7);
    for (int32 offset : {0, 256, 512}) {
        const int32 n = offset == 512 ? 188 : 256;
        const float* in[2] = {b.inPtr[0] + offset, b.inPtr[1] + offset};
        float* out[2] = {b.outPtr[0] + offset, b.outPtr[1] + offset};
        pieces.engine.process(in, out, n);
    }
    EXPECT_EQ(a.out[0], b.out[0]);
    EXPECT_EQ(a.out[1], b.out[1]);
}

// A server that changes its rate or period gets the processor set up anew
// (as plomir live does on the server's news): from then on it sounds as one
// started afresh at the new rate and period, whatever it played before.
TEST(LiveEngineTest, RestartAtAnotherRateSoundsAsAFreshStart) {
    LivePlugin restarted;
    LivePlugin fresh;
    restarted.open();
    fresh.open();
    restarted.start(256);
    for (uint32_t k = 0; k < 8; ++k) {
        Period p(256, 40 + k);
        restarted.engine.process(p.inPtr, p.outPtr, 256);
    }
    std::string error;
    ASSERT_TRUE(restarted.engine.start(44100.0, 128, nullptr, error)) << error;
    ASSERT_TRUE(fresh.engine.start(44100.0, 128, nullptr, error)) << error;
    for (uint32_t k = 0; k < 8; ++k) {
        Period a(128, 70 + k);
        Period b(128, 70 + k);
        restarted.engine.process(a.inPtr, a.outPtr, 128);
        fresh.engine.process(b.inPtr, b.outPtr, 128);
        EXPECT_EQ(a.out[0], b.out[0]) << "period " << k;
        EXPECT_EQ(a.out[1], b.out[1]) << "period " << k;
        EXPECT_NE(a.out[0], std::vector<float>(128, 0.0f)) << "period " << k;
    }
}

// Stopped, the engine plays silence and leaves the processor alone.
TEST(LiveEngineTest, StoppedEnginePlaysSilence) {
    LivePlugin plugin;
    plugin.open();
    Period p(256, 3);
    for (float& v : p.out[0]) v = 1.0f;
    plugin.engine.process(p.inPtr, p.outPtr, 256);
    EXPECT_EQ(p.out[0], std::vector<float>(256, 0.0f));
    EXPECT_EQ(plugin.engine.framesProcessed(), 0u);
}

// The audio thread runs periods while the main thread edits through the
// handler, reads the meters and sets the processor up anew for other periods,
// as plomir live does when the server changes. Run under ThreadSanitizer in CI.
TEST(LiveEngineConcurrencyTest, AudioThreadAgainstEditsAndRestarts) {
    LivePlugin plugin;
    plugin.open();
    plugin.start(256);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Period p(512, 11);
        while (!done.load()) {
            plugin.engine.process(p.inPtr, p.outPtr, 256);
            plugin.engine.process(p.inPtr, p.outPtr, 512);
        }
    });
    LiveMeters m;
    int metersSeen = 0;
    std::string error;
    for (int k = 0; k < 400; ++k) {
        plugin.handler.performEdit(static_cast<ParamID>(k % 15), (k % 10) / 10.0);
        while (plugin.engine.meters(m)) ++metersSeen;
        if (k % 100 == 99) {
            ASSERT_TRUE(plugin.engine.start(48000.0, k % 200 == 99 ? 512 : 128, nullptr, error)) << error;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done.store(true);
    audio.join();
    EXPECT_GT(metersSeen, 0);
    EXPECT_GT(plugin.engine.framesProcessed(), 0u);
}

}  // namespace
}  // namespace plomir::test
