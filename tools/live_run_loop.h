#pragma once

#include <chrono>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"

namespace plomir::tool {

// The tool's event loop, lent to the editor as its run loop: the view's
// timers and descriptor watches are served here, on the main thread, beside
// the tool's own (the wake-up pipe of signals and the server's news). Handlers
// are kept as plain pointers, as hosts keep them; the view unregisters its
// own before it goes.
class LiveRunLoop : public Steinberg::Linux::IRunLoop {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // One turn: waits for a watched descriptor or the next timer, at most
    // maxWaitMs, then calls whatever is ready. A handler unregistered by an
    // earlier call of the same turn is not called.
    void runOnce(int maxWaitMs);

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        Steinberg::Linux::TimerInterval interval;
        Clock::time_point due;
    };
    struct Watch {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    bool watched(Steinberg::Linux::IEventHandler* handler, int fd) const;
    bool timed(Steinberg::Linux::ITimerHandler* handler) const;

    std::vector<Timer> timers_;
    std::vector<Watch> watches_;
};

}  // namespace plomir::tool
