#pragma once

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "module/interface_ids.h"
#include "module/memory.h"
#include "module/vst3_linux_faces.h"
#include "pluginterfaces/gui/iplugview.h"

namespace plomir::test {

// A Linux host's plug frame with its run loop, as small as a host can make it:
// timers and descriptor watches dispatched from one poll loop on the test's
// thread. It keeps plain pointers to the handlers, as hosts commonly do, so a
// handler left registered after its view is gone would be called into freed
// memory. Whether the frame offers the run loop is switchable, to stand for a
// host that offers it through its host context instead, or not at all.
class HostRunLoop : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        Steinberg::Linux::TimerInterval interval;
        std::chrono::steady_clock::time_point due;
    };
    struct Watch {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };

    std::atomic<int32_t> refs{1};
    bool offerRunLoop = true;
    std::vector<Timer> timers;
    std::vector<Watch> watches;
    int timerCalls = 0;
    int eventCalls = 0;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (!obj) return Steinberg::kInvalidArgument;
        *obj = nullptr;
        if (sameId(iid::kFUnknown, iid) || sameId(iid::kIPlugFrame, iid)) {
            *obj = static_cast<Steinberg::IPlugFrame*>(this);
        } else if (offerRunLoop && sameId(iid::kIRunLoop, iid)) {
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
        } else {
            return Steinberg::kNoInterface;
        }
        ++refs;
        return Steinberg::kResultOk;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++refs); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--refs); }
    // A host that can resize its editor window sets this; without it every
    // request is refused.
    std::function<Steinberg::tresult(Steinberg::IPlugView*, Steinberg::ViewRect*)> onResizeView;

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* rect) override {
        if (!onResizeView || !view || !rect) return Steinberg::kResultFalse;
        return onResizeView(view, rect);
    }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override {
        if (!handler || fd < 0) return Steinberg::kInvalidArgument;
        watches.push_back({handler, fd});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override {
        const auto before = watches.size();
        std::erase_if(watches, [&](const Watch& w) { return w.handler == handler; });
        return watches.size() < before ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override {
        if (!handler || milliseconds == 0) return Steinberg::kInvalidArgument;
        timers.push_back({handler, milliseconds, now() + std::chrono::milliseconds(milliseconds)});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override {
        const auto before = timers.size();
        std::erase_if(timers, [&](const Timer& t) { return t.handler == handler; });
        return timers.size() < before ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

    // One turn of the loop: waits for a watched descriptor or the next timer
    // (at most maxWaitMs), then calls whatever is ready. A handler that a
    // callback unregisters is not called afterwards.
    void runOnce(int maxWaitMs) {
        int waitMs = maxWaitMs;
        for (const Timer& t : timers) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now()).count();
            waitMs = std::clamp(static_cast<int>(left), 0, waitMs);
        }
        std::vector<pollfd> fds;
        for (const Watch& w : watches) fds.push_back({w.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), waitMs);
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            for (const Watch& w : std::vector<Watch>(watches)) {
                if (w.fd == p.fd && isWatched(w.handler)) {
                    ++eventCalls;
                    w.handler->onFDIsSet(w.fd);
                }
            }
        }
        const auto at = now();
        for (const Timer& t : std::vector<Timer>(timers)) {
            if (t.due > at) continue;
            for (Timer& live : timers) {
                if (live.handler == t.handler) live.due = at + std::chrono::milliseconds(live.interval);
            }
            if (isTimer(t.handler)) {
                ++timerCalls;
                t.handler->onTimer();
            }
        }
    }

    // Runs the loop until done() holds, for at most limitMs.
    bool runUntil(const std::function<bool()>& done, int limitMs = 3000) {
        const auto stop = now() + std::chrono::milliseconds(limitMs);
        while (!done()) {
            if (now() >= stop) return false;
            runOnce(20);
        }
        return true;
    }
    void runFor(int ms) {
        runUntil([] { return false; }, ms);
    }

private:
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    bool isWatched(Steinberg::Linux::IEventHandler* h) const {
        return std::any_of(watches.begin(), watches.end(), [&](const Watch& w) { return w.handler == h; });
    }
    bool isTimer(Steinberg::Linux::ITimerHandler* h) const {
        return std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == h; });
    }
};

}  // namespace plomir::test
