/*
 * Lets a test state what the editor told its host as a plain list: RecordingHandler appends a Call
 * for each edit or group notice, in order, and the small builder functions make the Calls to
 * compare it with. The doubles belong to the test and are not deleted by release. Their counts
 * start at one, so a count back at one means the code under test returned the references it took.
 */
#pragma once

// Host-side doubles written against the published interfaces: a component
// handler that records every call, optionally offering IComponentHandler2, and
// a plug frame that only counts references.

#include <atomic>
#include <cstdint>
#include <ostream>
#include <vector>

#include "module/interface_ids.h"
#include "module/memory.h"
#include "module/vst3_linux_faces.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace plomir::test {

// The parent window type a host of this build's platform passes to attached.
inline constexpr const char* kHostWindowType =
#ifdef _WIN32
    "HWND";
#else
    "X11EmbedWindowID";
#endif

enum class HostCall { kBegin, kPerform, kEnd, kStartGroup, kFinishGroup };

struct Call {
    HostCall kind;
    uint32_t id;
    double value;
    bool operator==(const Call& other) const {
        // Values are compared exactly: a 0.97 that has passed through a float does not equal the
        // double 0.97. Kinds without an id or value carry zeros, so those fields match too.
        return kind == other.kind && id == other.id && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Call& call) {
    // Indexed by HostCall, so the order here must follow the enum's. GoogleTest uses this operator
    // when a comparison fails, printing for example "perform(3, 0.5)".
    static const char* const names[] = {"begin", "perform", "end", "startGroup", "finishGroup"};
    out << names[static_cast<int>(call.kind)];
    if (call.kind == HostCall::kBegin || call.kind == HostCall::kEnd) out << "(" << call.id << ")";
    if (call.kind == HostCall::kPerform) out << "(" << call.id << ", " << call.value << ")";
    return out;
}

inline Call begin(uint32_t id) { return {HostCall::kBegin, id, 0.0}; }
inline Call perform(uint32_t id, double v) { return {HostCall::kPerform, id, v}; }
inline Call end(uint32_t id) { return {HostCall::kEnd, id, 0.0}; }
inline Call startGroup() { return {HostCall::kStartGroup, 0, 0.0}; }
inline Call finishGroup() { return {HostCall::kFinishGroup, 0, 0.0}; }

class RecordingHandler : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2 {
public:
    std::vector<Call> calls;
    // Signed, so one release too many reads as a lower or negative number here instead of a huge
    // one.
    std::atomic<int32_t> refs{1};
    // Read on each query, so a test can switch it on later, but a caller that has already asked
    // and been refused must ask again.
    bool offerGroups;
    Steinberg::tresult startGroupResult = Steinberg::kResultOk;

    explicit RecordingHandler(bool groups) : offerGroups(groups) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        *obj = nullptr;
        // Both bases derive from FUnknown, so a direct cast would be ambiguous. Going through
        // IComponentHandler each time also gives the object a single identity pointer.
        if (sameId(iid::kFUnknown, iid) || sameId(iid::kIComponentHandler, iid)) {
            *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
        } else if (offerGroups && sameId(iid::kIComponentHandler2, iid)) {
            *obj = static_cast<Steinberg::Vst::IComponentHandler2*>(this);
        } else {
            // Leaves before the increment: a refused query hands out no reference, so it must not
            // count one.
            return Steinberg::kNoInterface;
        }
        ++refs;
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++refs); }
    // Reaching zero deletes nothing, because the object is normally a member of a fixture.
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--refs); }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override {
        calls.push_back(begin(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        calls.push_back(perform(id, v));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override {
        calls.push_back(end(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API startGroupEdit() override {
        calls.push_back(startGroup());
        // The call is recorded whatever the result, so a test can make the group fail to open and
        // still see that it was requested.
        return startGroupResult;
    }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override {
        calls.push_back(finishGroup());
        return Steinberg::kResultOk;
    }
};

// Offers no further interfaces and turns down each resize request, so a view given this frame
// meets a host that will not change its size.
class CountingFrame : public Steinberg::IPlugFrame {
public:
    std::atomic<int32_t> refs{1};
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++refs); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--refs); }
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView*, Steinberg::ViewRect*) override {
        return Steinberg::kResultFalse;
    }
};

}  // namespace plomir::test
