// The editor as a host and a user drive it: a view from the controller's
// createView, attached to the test window layer, then any sequence of mouse
// presses, moves, releases, wheel notches, double clicks, key, size and
// content-scale calls, timer ticks, host edits (setParamNormalized with any double), stored
// states (setComponentState), detaching and attaching again.
//
// Properties: every performEdit lies between a beginEdit and an endEdit of the
// same id, with a value in [0, 1]; an edit is not begun twice; group edits
// nest; nothing is left open once the view is gone; the controller's values
// stay in [0, 1]; every size the view answers is an editor size; the frame
// renders (every paint presents the canvas, whose
// pixels have a zero top byte).

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "controller/material_controller.h"
#include "editor/draw/canvas.h"
#include "editor/draw/editor_size.h"
#include "editor/material_view.h"
#include "module/interface_ids.h"
#include "params/param_table.h"
#include "tests/editor/fake_platform.h"
#include "tests/editor/host_doubles.h"
#include "tests/fuzz/chunk_bytes.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/scripted_stream.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace plomir;
using namespace plomir::fuzz;
using plomir::test::fakePlatform;

// The condition is evaluated exactly once and in any build, so calls that have effects, such as
// attached() and release(), can stand inside it.
#define CHECK(condition, property) PLOMIR_FUZZ_CHECK("fuzz_editor", condition, property)

// Checks every edit as it arrives instead of recording it.
class CheckingHandler final : public IComponentHandler, public IComponentHandler2 {
public:
    // Decides whether queryInterface admits to IComponentHandler2. It is set before the controller
    // receives the handler, so the answer stays the same for the whole run.
    bool offerGroups = false;
    // Indexed by parameter id, so each edit call checks the id's range before it looks here.
    bool open[kParamCount] = {};
    // Depth of open groups rather than a flag, because groups may nest.
    int groups = 0;

    // The casts matter: the two bases sit at different addresses inside this object, and a void
    // pointer carries no type to correct a wrong one later. The output is cleared first, so a
    // refused interface leaves null behind.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        *obj = nullptr;
        if (sameId(iid::kFUnknown, iid) || sameId(iid::kIComponentHandler, iid)) {
            *obj = static_cast<IComponentHandler*>(this);
        } else if (offerGroups && sameId(iid::kIComponentHandler2, iid)) {
            *obj = static_cast<IComponentHandler2*>(this);
        } else {
            return kNoInterface;
        }
        return kResultOk;
    }
    // The counts are fixed because the handler is a local of the fuzz target; releasing it must
    // not destroy it.
    uint32 PLUGIN_API addRef() override { return 2; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit(ParamID id) override {
        CHECK(id < kEditableParamCount, "edits name an editable parameter");
        CHECK(!open[id], "an edit is not begun while it is open");
        open[id] = true;
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override {
        CHECK(id < kEditableParamCount, "edits name an editable parameter");
        CHECK(open[id], "performEdit lies between beginEdit and endEdit of its id");
        // NaN fails both comparisons, so it is caught here along with values out of range.
        CHECK(v >= 0.0 && v <= 1.0, "performEdit carries a value in [0, 1]");
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override {
        CHECK(id < kEditableParamCount, "edits name an editable parameter");
        CHECK(open[id], "endEdit closes an open edit");
        open[id] = false;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    tresult PLUGIN_API setDirty(TBool) override { return kResultOk; }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultOk; }
    tresult PLUGIN_API startGroupEdit() override {
        CHECK(offerGroups, "group edits only through IComponentHandler2");
        ++groups;
        return kResultOk;
    }
    tresult PLUGIN_API finishGroupEdit() override {
        CHECK(groups > 0, "finishGroupEdit follows startGroupEdit");
        --groups;
        return kResultOk;
    }

    // An open group counts as open too, even when no single edit is.
    bool anyOpen() const {
        for (bool o : open)
            if (o) return true;
        return groups != 0;
    }
};

// For 240 of the 256 selector bytes the result lies from 20 before the extent to 19 past its
// last-but-one edge value: an extent of 100 gives u16 % 140 - 20, so -20 to 119. The other
// selector bytes allow any 32-bit value.
int32_t coordinate(FuzzInput& in, int32_t extent) {
    const uint8_t how = in.u8();
    if (how < 240) return static_cast<int32_t>(in.u16() % static_cast<uint32_t>(extent + 40)) - 20;
    return in.i32();
}

// Half of the selector bytes give a rectangle within one unit of the editor's size, to try both
// sides of an exact match: a size byte of 4 gives 4 % 3 - 1 = 0, the exact size, and 3 gives one
// less. The rest give four unrelated edges, so right may lie left of left.
ViewRect anyRect(FuzzInput& in) {
    ViewRect r;
    if (in.flag()) {
        r.left = coordinate(in, 100);
        r.top = coordinate(in, 100);
        r.right = r.left + kEditorWidth + (in.u8() % 3) - 1;
        r.bottom = r.top + kEditorHeight + (in.u8() % 3) - 1;
    } else {
        r.left = in.i32();
        r.top = in.i32();
        r.right = in.i32();
        r.bottom = in.i32();
    }
    return r;
}

// Walks the ids up to kParamCount, not just the editable ones that the handler accepts edits for.
void checkValues(MaterialController* controller) {
    for (uint32_t id = 0; id < kParamCount; ++id) {
        const double v = controller->getParamNormalized(id);
        CHECK(v >= 0.0 && v <= 1.0, "the controller's values stay in [0, 1]");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // libFuzzer runs many inputs in one process, and the fake platform is shared state; without
    // the reset, windows and callbacks of the previous input would leak into this one.
    test::resetFakePlatform();
    CheckingHandler handler;
    handler.offerGroups = in.flag();
    MaterialController* controller = createMaterialController();
    CHECK(controller != nullptr, "a controller is created");
    controller->setComponentHandler(&handler);
    IPlugView* view = controller->createView("editor");
    CHECK(view != nullptr, "the controller creates its editor");
    void* timerObj = nullptr;
    // The query hands over a reference of its own, which is given back at the end, before the
    // view's last release is checked.
    CHECK(view->queryInterface(iid::kITimerHandler, &timerObj) == kResultOk, "the view is a timer handler");
    auto* timer = static_cast<Linux::ITimerHandler*>(timerObj);
    int parent = 0;
    CHECK(view->attached(&parent, test::kHostWindowType) == kResultOk, "the view attaches");
    bool attached = true;
    test::CountingFrame frame;

    int steps = 0;
    // Stops at 48 steps, so a long input cannot make a run arbitrarily slow.
    while (!in.empty() && steps++ < 48) {
        // Fetched anew at each step, since detaching and attaching can change which callbacks are
        // current. Null while detached.
        EditorCallbacks* window = attached ? fakePlatform.lastCallbacks : nullptr;
        const uint8_t op = in.u8() % 16;
        // Ops 0 to 7 go to the window only while attached. Detached, they fall through to the host
        // calls by op % 8: op 3 is a mouse move when attached but a key call when detached, while
        // op 11 is a key call either way.
        if (window != nullptr && op < 8) {
            const int32_t x = coordinate(in, kEditorWidth);
            const int32_t y = coordinate(in, kEditorHeight);
            const bool shift = in.flag();
            switch (op) {
                case 0:
                case 1: window->mouseDown(x, y, shift, false); break;
                case 2: window->mouseDown(x, y, shift, true); break;
                case 3:
                case 4: window->mouseMove(x, y, shift); break;
                case 5: window->mouseUp(x, y); break;
                case 6: window->mouseWheel(x, y, interestingDouble(in)); break;
                default: {
                    float notch;
                    const uint32_t bits = in.u32();
                    std::memcpy(&notch, &bits, sizeof notch);
                    // Either the raw bit pattern, which can be NaN or infinite, or the low byte as
                    // a small signed step: 0xFF gives -1.
                    view->onWheel(in.flag() ? notch : static_cast<float>(static_cast<int8_t>(bits)));
                    break;
                }
            }
        } else {
            switch (op % 8) {
                case 0: {
                    // The first byte only chooses the kind of id; a second one supplies an id from
                    // 0 to 23, or four more supply an arbitrary one.
                    const ParamID id = in.u8() < 240 ? in.u8() % 24 : in.u32();
                    const tresult r = controller->setParamNormalized(id, interestingDouble(in));
                    CHECK(r == kResultOk || r == kInvalidArgument, "setParamNormalized answers a named result");
                    break;
                }
                case 1: {
                    ScriptedStream stream;
                    stream.bytes = chunkBytes(in);
                    const tresult r = controller->setComponentState(&stream);
                    CHECK(r == kResultOk || r == kResultFalse, "setComponentState answers a named result");
                    break;
                }
                case 2:
                    // Ticks are sent while detached as well, so the view has to cope with a timer
                    // that fires without a window.
                    timer->onTimer();
                    break;
                case 3: {
                    const char16 key = static_cast<char16>(in.u16());
                    const int16 code = static_cast<int16>(in.u16());
                    const int16 modifiers = static_cast<int16>(in.u16());
                    if (in.flag()) view->onKeyDown(key, code, modifiers);
                    else view->onKeyUp(key, code, modifiers);
                    break;
                }
                case 4: {
                    ViewRect rect = anyRect(in);
                    view->onSize(in.u8() % 8 == 0 ? nullptr : &rect);
                    ViewRect asked = anyRect(in);
                    // checkSizeConstraint changes the rectangle in place, so the origin is kept
                    // here for comparison.
                    const ViewRect before = asked;
                    if (view->checkSizeConstraint(&asked) == kResultOk) {
                        // Widened before subtracting, because the distance between two 32-bit
                        // edges may not fit in 32 bits.
                        const int64_t w = static_cast<int64_t>(asked.right) - asked.left;
                        const int64_t h = static_cast<int64_t>(asked.bottom) - asked.top;
                        CHECK(isEditorSize(w, h), "checkSizeConstraint answers an editor size");
                        // Each axis is judged alone. An origin may move only to the place where
                        // the far edge lands on INT32_MAX: with left at INT32_MAX - 10 and a width
                        // above 10, the right edge would overflow, so left becomes INT32_MAX - w.
                        CHECK((asked.left == before.left || asked.left == INT32_MAX - w) &&
                                  (asked.top == before.top || asked.top == INT32_MAX - h),
                              "checkSizeConstraint keeps the origin where the size fits");
                    }
                    ViewRect got{};
                    CHECK(view->getSize(&got) == kResultOk && isEditorSize(got.right - got.left, got.bottom - got.top),
                          "getSize answers an editor size");
                    if (in.flag()) {
                        // Up to about 1.4x, so a frame stays cheap enough to explore.
                        const uint8_t pick = in.u8();
                        // Picks straddle the lower limit: 24 gives 0.99, which must be refused,
                        // and 25 gives 1.0, which must be taken. NaN fails both comparisons below,
                        // so refusal is expected for it too.
                        const float factor = pick == 255 ? std::numeric_limits<float>::quiet_NaN() : 0.75f + (pick % 64) / 100.0f;
                        void* face = nullptr;
                        CHECK(view->queryInterface(iid::kIPlugViewContentScaleSupport, &face) == kResultOk,
                              "the view takes a content scale");
                        auto* scale = static_cast<IPlugViewContentScaleSupport*>(face);
                        const tresult r = scale->setContentScaleFactor(factor);
                        CHECK(r == ((factor >= 1.0f && factor <= 4.0f) ? kResultTrue : kResultFalse),
                              "a content scale from 1 to 4 is taken");
                        scale->release();
                    }
                    break;
                }
                case 5:
                    // This can fall between a mouse press and its release, so a drag may be cut
                    // off by the detach.
                    if (attached) {
                        CHECK(view->removed() == kResultOk, "removed succeeds");
                        attached = false;
                    } else {
                        CHECK(view->attached(&parent, test::kHostWindowType) == kResultOk, "the view attaches again");
                        attached = true;
                    }
                    break;
                case 6:
                    // The frame is a local that outlives the view, which is destroyed before this
                    // function returns.
                    view->setFrame(in.flag() ? &frame : nullptr);
                    view->onFocus(in.flag());
                    break;
                default:
                    if (window != nullptr) window->mouseUp(coordinate(in, kEditorWidth), coordinate(in, kEditorHeight));
                    break;
            }
        }
        checkValues(controller);
    }

    if (attached) {
        const int32_t before = fakePlatform.presented;
        // Called directly, so exactly one more presentation can be expected.
        fakePlatform.lastCallbacks->paint();
        CHECK(fakePlatform.presented == before + 1, "paint presents the frame");
        const uint32_t* pixels = fakePlatform.lastPixels;
        CHECK(pixels != nullptr, "the frame has pixels");
        uint32_t high = 0;
        const int64_t count = static_cast<int64_t>(fakePlatform.lastPresentWidth) * fakePlatform.lastPresentHeight;
        // Collecting the bits of all pixels lets a single test afterwards find a stray top byte in
        // any of them.
        for (int64_t k = 0; k < count; ++k) high |= pixels[k];
        CHECK((high & 0xFF000000u) == 0, "every pixel is 0x00RRGGBB");
    }
    // Must come before the view's release, which is expected to drop the last reference and return
    // 0.
    timer->release();
    CHECK(view->release() == 0, "the view is destroyed");
    // Checked only after the view is destroyed, so edits it closes during its teardown still count
    // as closed.
    CHECK(!handler.anyOpen(), "no edit or group is left open once the view is gone");
    CHECK(test::liveFakeWindows() == 0, "no window outlives the view");
    view = nullptr;
    // Detaches the handler from the controller while the handler still exists.
    controller->setComponentHandler(nullptr);
    CHECK(controller->release() == 0, "the controller is destroyed");
    return 0;
}
