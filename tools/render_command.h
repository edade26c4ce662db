#pragma once

#include <string>

#include "tools/render_options.h"

namespace plomir::tool {

// What the meters said at the end, as the controller shows them.
struct RenderReport {
    long long frames = 0;
    int channels = 0;
    int sampleRate = 0;
    std::string damage;
    std::string strain;
};

// Renders one file through the bundle, driven as a host drives it. On failure
// error says why and the function returns false.
bool renderFile(const RenderOptions& options, RenderReport& report, std::string& error);

}  // namespace plomir::tool
