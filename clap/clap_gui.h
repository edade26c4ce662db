#pragma once

#include "clap/clap_abi.h"

namespace plomir {

struct ClapPlugin;

// The editor embedded in the host's window (X11 on Linux, Win32 on Windows),
// over the editor core every format shares. On Linux it is served by the
// host's timer and file-descriptor support and starts no thread or timer of
// its own; all of it runs on the host's main thread.
extern const clap::PluginGui kClapGui;
extern const clap::PluginTimerSupport kClapTimerSupport;
extern const clap::PluginPosixFdSupport kClapPosixFdSupport;

// Everything the gui holds, its timer and descriptor unregistered; harmless
// without a gui.
void destroyClapGui(ClapPlugin& p);

}  // namespace plomir
