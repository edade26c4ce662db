#pragma once

// A host that lists only part of the plug-in's parameters, as Ardour 7.3 does:
// its parameter list holds the ids flagged kCanAutomate or kIsReadOnly, and
// beginEdit, performEdit and endEdit for any other id are dropped without a
// word. Edits of listed ids reach the processor with its next block, at the
// block's first sample, in the order they were performed.

#include <cstdint>
#include <vector>

#include "module/interface_ids.h"
#include "module/memory.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/processor/host_doubles.h"

namespace plomir::test {

class ListingHost : public Steinberg::Vst::IComponentHandler {
public:
    std::vector<bool> listed;
    std::vector<Steinberg::Vst::ParamID> dropped;
    ParamChanges pending;
    int32_t refs = 1;

    // Builds the host's parameter list the way that host does, from the
    // controller's own descriptions.
    void listParameters(Steinberg::Vst::IEditController& controller) {
        const int32_t count = controller.getParameterCount();
        listed.assign(static_cast<size_t>(count > 0 ? count : 0), false);
        for (int32_t i = 0; i < count; ++i) {
            Steinberg::Vst::ParameterInfo info{};
            if (controller.getParameterInfo(i, info) != Steinberg::kResultOk) continue;
            const int32_t shown = Steinberg::Vst::ParameterInfo::kCanAutomate | Steinberg::Vst::ParameterInfo::kIsReadOnly;
            if ((info.flags & shown) != 0 && info.id < listed.size()) listed[info.id] = true;
        }
    }

    int32_t listedCount() const {
        int32_t n = 0;
        for (bool l : listed) n += l ? 1 : 0;
        return n;
    }

    bool isListed(Steinberg::Vst::ParamID id) const { return id < listed.size() && listed[id]; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (obj == nullptr) return Steinberg::kInvalidArgument;
        *obj = nullptr;
        if (!sameId(iid::kFUnknown, iid) && !sameId(iid::kIComponentHandler, iid)) return Steinberg::kNoInterface;
        *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
        ++refs;
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++refs); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--refs); }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue v) override {
        if (!isListed(id)) {
            dropped.push_back(id);
            return Steinberg::kResultOk;
        }
        Steinberg::int32 index = 0;
        for (ParamQueue* q : pending.queues) {
            if (q->id == id) return q->addPoint(0, v, index);
        }
        pending.add(id, {{0, v}});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
};

}  // namespace plomir::test
