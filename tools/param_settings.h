#pragma once

#include <string>
#include <vector>

#include "tools/host_session.h"

namespace plomir::tool {

// A value as the controller shows it, with its units: "-6.0 dB".
std::string valueText(IEditController& controller, ParamID id, ParamValue value);

// The parameter a user names by its title (or short title), any case.
bool findParameter(IEditController& controller, const std::string& name, ParameterInfo& found);

// The user's settings as controller values and as one queue per parameter:
// preset (a material name, empty for none) first, then every "NAME=TEXT" in
// the order given. A typed number outside the parameter's range is refused
// with the range, never clamped.
bool prepareSettings(const std::string& preset, const std::vector<std::string>& settings,
                     IEditController& controller, Changes& changes, std::string& error);

}  // namespace plomir::tool
