/*
 * Borrows an event loop from the host and ties the view's timer and event handlers to it, with
 * RunLoopLink recording what has to be undone later.
 */
#include "editor/run_loop_link.h"

#include "module/interface_ids.h"

namespace plomir {

using namespace Steinberg;

namespace {

Linux::IRunLoop* findRunLoop(FUnknown* source) {
    if (!source) return nullptr;
    void* found = nullptr;
    if (source->queryInterface(iid::kIRunLoop, &found) != kResultOk) return nullptr;
    return static_cast<Linux::IRunLoop*>(found);
}

}  // namespace

void linkRunLoop(RunLoopLink& link, FUnknown* frame, FUnknown* hostContext, Linux::ITimerHandler* timer,
                 Linux::IEventHandler* events, int fd) {
    unlinkRunLoop(link);
    Linux::IRunLoop* runLoop = findRunLoop(frame);
    if (!runLoop) runLoop = findRunLoop(hostContext);
    if (!runLoop) return;
    link.runLoop = runLoop;
    // Each handler is recorded only if the host accepted it, so unlinkRunLoop never unregisters
    // one that was refused.
    if (timer && runLoop->registerTimer(timer, kRepaintIntervalMs) == kResultOk) link.timer = timer;
    if (events && fd >= 0 && runLoop->registerEventHandler(events, fd) == kResultOk) link.events = events;
}

void unlinkRunLoop(RunLoopLink& link) {
    const RunLoopLink held = link;
    // Cleared before the host calls, so a nested unlink finds nothing to unregister or release
    // twice.
    link = RunLoopLink{};
    if (!held.runLoop) return;
    if (held.timer) held.runLoop->unregisterTimer(held.timer);
    if (held.events) held.runLoop->unregisterEventHandler(held.events);
    held.runLoop->release();
}

}  // namespace plomir
