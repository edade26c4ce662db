#pragma once

#include <string>

#include "tools/host_session.h"

namespace plomir::tool {

// Where plomir live keeps the plug-in's state between runs:
// $XDG_CONFIG_HOME/plomir/live.vstpreset, else ~/.config/plomir/live.vstpreset.
std::string defaultStatePath();

// What became of the state file at start.
enum class StateRestore { kNone, kRestored, kSetAside };

// Hands the file's processor and controller states to the session, as a
// host restores a project. A missing file is no state. A file that is no
// preset of this plug-in, or one the plug-in refuses, is renamed to
// path.damaged-<UTC time> so nothing overwrites it; the caller then opens
// the session afresh, to start from the defaults. message says which. False with error only when such a
// file cannot be set aside.
bool restoreState(IPluginFactory3& factory, const std::string& path, Session& session, StateRestore& result,
                  std::string& message, std::string& error);

// The session's processor and controller states as a preset file at path,
// its folder made when missing, written safely (the old file stays whole
// until the new one is complete).
bool saveState(IPluginFactory3& factory, const std::string& path, Session& session, std::string& error);

}  // namespace plomir::tool
