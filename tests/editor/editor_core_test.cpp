// The editor core as a format without VST 3 drives it: through an EditorLink
// double and the fake window layer, with the core's own input forwarder.

#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "editor/draw/editor_size.h"
#include "editor/editor_core.h"
#include "params/param_table.h"
#include "tests/editor/fake_platform.h"

namespace plomir::test {
namespace {

enum class LinkOp { kSet, kBegin, kPerform, kEnd, kGroupBegin, kGroupEnd, kSize };

struct LinkCall {
    LinkOp op;
    uint32_t id;  // or the requested width
    double value;  // or the requested height
    bool operator==(const LinkCall& other) const {
        return op == other.op && id == other.id && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const LinkCall& call) {
    static const char* const names[] = {"set", "begin", "perform", "end", "groupBegin", "groupEnd", "size"};
    return out << names[static_cast<int>(call.op)] << "(" << call.id << ", " << call.value << ")";
}

LinkCall set(uint32_t id, double v) { return {LinkOp::kSet, id, v}; }
LinkCall begin(uint32_t id) { return {LinkOp::kBegin, id, 0.0}; }
LinkCall perform(uint32_t id, double v) { return {LinkOp::kPerform, id, v}; }
LinkCall end(uint32_t id) { return {LinkOp::kEnd, id, 0.0}; }
LinkCall size(int32_t w, int32_t h) { return {LinkOp::kSize, static_cast<uint32_t>(w), static_cast<double>(h)}; }

// A host as a format presents it: values of its own, every call recorded, and
// a size request it may refuse, accept silently, or answer by setting a size
// of its choosing from inside the request.
class RecordingLink final : public EditorLink {
public:
    double values[kParamCount] = {};
    std::vector<LinkCall> calls;
    bool canAsk = true;
    bool accepts = true;
    EditorCore* answerCore = nullptr;
    EditorSize answer{0, 0};

    RecordingLink() {
        for (uint32_t id = 0; id < kEditableParamCount; ++id) values[id] = kMaterialPresets[0].values[id];
    }
    double value(uint32_t id) override { return values[id]; }
    void setValue(uint32_t id, double v) override {
        values[id] = v;
        calls.push_back(set(id, v));
    }
    void beginEdit(uint32_t id) override { calls.push_back(begin(id)); }
    void performEdit(uint32_t id, double v) override { calls.push_back(perform(id, v)); }
    void endEdit(uint32_t id) override { calls.push_back(end(id)); }
    void beginGroup() override { calls.push_back({LinkOp::kGroupBegin, 0, 0.0}); }
    void endGroup() override { calls.push_back({LinkOp::kGroupEnd, 0, 0.0}); }
    bool canRequestSize() override { return canAsk; }
    bool requestSize(int32_t w, int32_t h) override {
        calls.push_back(size(w, h));
        if (accepts && answerCore != nullptr) editorSetSize(*answerCore, answer.width, answer.height);
        return accepts;
    }
};

class EditorCoreTest : public ::testing::Test {
protected:
    RecordingLink link;
    EditorCoreInput input;
    EditorCore core{};
    uint64_t randomState = 1;
    int parentWindow = 0;

    void SetUp() override { resetFakePlatform(); }
    void TearDown() override {
        if (core.link != nullptr) editorDestroy(core);
        EXPECT_EQ(liveFakeWindows(), 0);
    }
    void attachAt(EditorSize start) {
        input.core = &core;
        initEditorCore(core, &link, &input, start, &randomState, &link);
        ASSERT_EQ(editorAttach(core, &parentWindow), EditorResult::kOk);
        link.calls.clear();
    }
};

TEST_F(EditorCoreTest, TheCoresOwnInputMapsWindowPixelsAndEndsTheGestureOnDetach) {
    attachAt(editorSizeForScale(2.0));
    EXPECT_EQ(fakePlatform.lastCallbacks, static_cast<EditorCallbacks*>(&input));
    EXPECT_EQ(fakePlatform.lastWidth, 2048);
    EXPECT_EQ(fakePlatform.presented, 1);

    // Window pixels at twice the layout: (1502, 398) is knob 0's centre, Hardness.
    EditorCallbacks* window = fakePlatform.lastCallbacks;
    window->mouseDown(1502, 398, false, false);
    window->mouseMove(1502, 298, false);  // 50 layout pixels up
    const double dragged = snapParamValue(kParamHardness, kMaterialPresets[0].values[kParamHardness] + 50 * 0.004);
    EXPECT_EQ(link.calls, (std::vector<LinkCall>{begin(kParamHardness), set(kParamHardness, dragged),
                                                 perform(kParamHardness, dragged)}));
    EXPECT_EQ(fakePlatform.presented, 2);

    link.calls.clear();
    editorDetach(core);
    EXPECT_EQ(link.calls, (std::vector<LinkCall>{end(kParamHardness)}));
    EXPECT_EQ(core.window, nullptr);
    EXPECT_EQ(liveFakeWindows(), 0);
    EXPECT_NE(core.canvas.pixels, nullptr);  // kept for the next attach
    EXPECT_EQ(editorAttach(core, &parentWindow), EditorResult::kOk);
    EXPECT_EQ(editorAttach(core, &parentWindow), EditorResult::kRefused);
}

// Every value of a recalled material is written before the host hears of it,
// inside one group, Material Preset's perform first; then Repair Now pulses.
TEST_F(EditorCoreTest, ARecalledMaterialReachesTheLinkInOrder) {
    attachAt(EditorSize{kEditorWidth, kEditorHeight});
    editorMouseDown(core, 780, 60, false, false);  // the next-material arrow
    const MaterialPreset& row = kMaterialPresets[1];

    std::vector<LinkCall> expected{{LinkOp::kGroupBegin, 0, 0.0}};
    for (uint32_t id = 0; id < kEditableParamCount; ++id) expected.push_back(set(id, row.values[id]));
    for (uint32_t id = 0; id < kEditableParamCount; ++id) expected.push_back(begin(id));
    expected.push_back(perform(kParamMaterialPreset, row.values[kParamMaterialPreset]));
    for (uint32_t id = 0; id < kEditableParamCount; ++id) {
        if (id != kParamMaterialPreset) expected.push_back(perform(id, row.values[id]));
    }
    for (uint32_t id = 0; id < kEditableParamCount; ++id) expected.push_back(end(id));
    expected.push_back({LinkOp::kGroupEnd, 0, 0.0});
    for (double v : {1.0, 0.0}) {
        for (const LinkCall& call : {begin(kParamRepairNow), set(kParamRepairNow, v), perform(kParamRepairNow, v),
                                     end(kParamRepairNow)}) {
            expected.push_back(call);
        }
    }
    EXPECT_EQ(link.calls, expected);
    EXPECT_EQ(fakePlatform.presented, 2);
}

TEST_F(EditorCoreTest, ContentScaleSizesFollowWhatTheLinkAnswers) {
    struct Case {
        const char* name;
        bool canAsk;
        bool accepts;
        EditorSize answer;  // 0 x 0: the host sets no size of its own
        bool taken;
        EditorSize result;
        int32_t requests;
    };
    const Case cases[] = {
        {"no host to ask", false, true, {0, 0}, true, {2048, 1360}, 0},
        {"refused", true, false, {0, 0}, false, {1024, 680}, 1},
        {"accepted without a size", true, true, {0, 0}, true, {2048, 1360}, 1},
        {"answered with its own size", true, true, {1536, 1020}, true, {1536, 1020}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (core.link != nullptr) editorDestroy(core);
        resetFakePlatform();
        link.canAsk = c.canAsk;
        link.accepts = c.accepts;
        link.answer = c.answer;
        link.answerCore = c.answer.width != 0 ? &core : nullptr;
        attachAt(EditorSize{kEditorWidth, kEditorHeight});

        EXPECT_EQ(editorSetScale(core, 2.0), c.taken);
        EXPECT_EQ(core.canvas.width, c.result.width);
        EXPECT_EQ(core.canvas.height, c.result.height);
        EXPECT_EQ(fakePlatform.windowWidth, c.result.width);
        EXPECT_EQ(static_cast<int32_t>(link.calls.size()), c.requests);
        if (c.requests > 0) {
            EXPECT_EQ(link.calls[0], size(2048, 1360));
        }
        EXPECT_FALSE(editorSetScale(core, 4.5));
        EXPECT_EQ(static_cast<int32_t>(link.calls.size()), c.requests);
    }
}

// A size the host imposes without asking is refused, and the next tick asks
// for the nearest editor size once; a link that cannot ask is never asked.
TEST_F(EditorCoreTest, AnImposedSizeIsAnsweredOnceOnTheNextTick) {
    for (const bool canAsk : {true, false}) {
        SCOPED_TRACE(canAsk);
        if (core.link != nullptr) editorDestroy(core);
        resetFakePlatform();
        link.canAsk = canAsk;
        link.accepts = false;
        attachAt(EditorSize{kEditorWidth, kEditorHeight});

        EXPECT_EQ(editorSetSize(core, 1300, 777), EditorResult::kRefused);
        EXPECT_TRUE(link.calls.empty());
        editorTick(core);
        editorTick(core);
        const EditorSize nearest = nearestEditorSize(1300, 777);
        EXPECT_EQ(link.calls,
                  canAsk ? std::vector<LinkCall>{size(nearest.width, nearest.height)} : std::vector<LinkCall>{});
        EXPECT_EQ(editorSetSize(core, 1300, 777), EditorResult::kRefused);
        editorTick(core);
        EXPECT_EQ(link.calls.size(), canAsk ? 1u : 0u);  // the same size again is not asked about again
        EXPECT_EQ(core.canvas.width, kEditorWidth);
    }
}

}  // namespace
}  // namespace plomir::test
