#pragma once

#include <vector>

#include "tools/live_engine.h"

namespace plomir::tool {

// The component handler of plomir live: the editor's edits go to the
// processor through the engine's ring, at the next block's first sample. An
// edit that finds the ring full waits here, on the main thread, for the next
// turn of the loop. The controller keeps its own value, which the saved
// state takes from it.
class LiveHandler : public IComponentHandler {
public:
    explicit LiveHandler(LiveEngine& engine) : engine_(engine) {}

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!sameBytes(iid, FUnknown_iid) && !sameBytes(iid, IComponentHandler_iid)) return kNoInterface;
        *obj = static_cast<IComponentHandler*>(this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override {
        waiting_.push_back({id, value});
        passOn();
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

    // Edits still waiting go into the ring, in order, as far as it takes them.
    void passOn() {
        size_t n = 0;
        while (n < waiting_.size() && engine_.edit(waiting_[n].id, waiting_[n].value)) ++n;
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<long>(n));
    }
    bool idle() const { return waiting_.empty(); }

private:
    LiveEngine& engine_;
    std::vector<LiveEdit> waiting_;
};

}  // namespace plomir::tool
