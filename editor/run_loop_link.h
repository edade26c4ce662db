#pragma once

#include "editor/platform/platform_window.h"
#include "module/vst3_linux_faces.h"

namespace plomir {

// The view's registrations with a host run loop. On Linux there is no
// process-wide event loop, so the host lends one through its plug frame (or
// its host context); the view's timer face then gets the periodic repaint and
// its event face the readiness of the window connection's descriptor. Zeroed
// means not linked.
struct RunLoopLink {
    Steinberg::Linux::IRunLoop* runLoop;  // counted while linked
    Steinberg::Linux::ITimerHandler* timer;
    Steinberg::Linux::IEventHandler* events;
};

inline constexpr Steinberg::Linux::TimerInterval kRepaintIntervalMs = kEditorTickIntervalMs;

// Asks frame, then hostContext, for a run loop and registers timer for the
// repaint interval and events for fd (when fd is not negative). Any previous
// link is dropped first. Without a run loop nothing is registered and the
// editor still paints on exposure.
void linkRunLoop(RunLoopLink& link, Steinberg::FUnknown* frame, Steinberg::FUnknown* hostContext,
                 Steinberg::Linux::ITimerHandler* timer, Steinberg::Linux::IEventHandler* events, int fd);
// Unregisters whatever linkRunLoop registered and lets go of the run loop.
void unlinkRunLoop(RunLoopLink& link);

}  // namespace plomir
