/*
 * Serves timers and descriptor watches on one thread. Registration fills two vectors; runOnce
 * sleeps in poll until something is due, then calls descriptor handlers before timer handlers. A
 * handler may register or unregister during its call, so a turn walks copies and asks the current
 * lists before calling. Nothing locks the vectors, so all calls belong on the same thread.
 */
#include "tools/live_run_loop.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace plomir::tool {

using namespace Steinberg;

tresult PLUGIN_API LiveRunLoop::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (std::memcmp(iid, FUnknown_iid, sizeof(TUID)) != 0 && std::memcmp(iid, Linux::IRunLoop_iid, sizeof(TUID)) != 0)
        return kNoInterface;
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
}

tresult PLUGIN_API LiveRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    watches_.push_back({handler, fd});
    return kResultOk;
}

// Drops all watches of the handler, whatever their descriptors; kResultFalse means it had none.
tresult PLUGIN_API LiveRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    const size_t before = watches_.size();
    std::erase_if(watches_, [&](const Watch& w) { return w.handler == handler; });
    return watches_.size() < before ? kResultOk : kResultFalse;
}

// An interval of 0 is refused because such a timer would be due at every turn and poll would never
// sleep. The first call comes one interval from now.
tresult PLUGIN_API LiveRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0) return kInvalidArgument;
    timers_.push_back({handler, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds)});
    return kResultOk;
}

tresult PLUGIN_API LiveRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    const size_t before = timers_.size();
    std::erase_if(timers_, [&](const Timer& t) { return t.handler == handler; });
    return timers_.size() < before ? kResultOk : kResultFalse;
}

bool LiveRunLoop::watched(Linux::IEventHandler* handler, int fd) const {
    return std::any_of(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.handler == handler && w.fd == fd; });
}

bool LiveRunLoop::timed(Linux::ITimerHandler* handler) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; });
}

// maxWaitMs must not be negative, since clamp needs an upper bound of at least 0.
void LiveRunLoop::runOnce(int maxWaitMs) {
    int waitMs = maxWaitMs;
    const Clock::time_point start = Clock::now();
    for (const Timer& t : timers_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - start).count();
        // The wait only shrinks: from 100, timers due in 40 and 16 ms make it 40, then 16. An
        // overdue timer makes it 0.
        waitMs = std::clamp(static_cast<int>(left), 0, waitMs);
    }
    // The copy keeps watches[k] and fds[k] paired while handlers change watches_.
    const std::vector<Watch> watches = watches_;
    std::vector<pollfd> fds;
    for (const Watch& w : watches) fds.push_back({w.fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), waitMs);
    for (size_t k = 0; k < fds.size(); ++k) {
        if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) && watched(watches[k].handler, watches[k].fd))
            watches[k].handler->onFDIsSet(watches[k].fd);
    }
    const Clock::time_point now = Clock::now();
    for (const Timer& t : std::vector<Timer>(timers_)) {
        if (t.due > now) continue;
        // The next due time is set before the call and counts from now, so a 16 ms timer served 50
        // ms late runs once, not three times.
        for (Timer& kept : timers_)
            if (kept.handler == t.handler) kept.due = now + std::chrono::milliseconds(kept.interval);
        if (timed(t.handler)) t.handler->onTimer();
    }
}

}  // namespace plomir::tool
