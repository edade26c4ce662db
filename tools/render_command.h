#pragma once

#include <string>

#include "tools/render_options.h"

namespace plomir::tool {

// What was written, and what the meters said at the end, as the controller shows them.
struct RenderReport {
    long long frames = 0;      // the input's and the tail's
    long long tailFrames = 0;  // written after the input ended
    bool tailEndedSilent = false;
    int channels = 0;
    int sampleRate = 0;
    std::string damage;
    std::string strain;
    std::string tail;  // "tail 2.134 s until silence", "tail 15.000 s up to its limit", "no tail"
};

// The tail given to a plug-in that reports an endless one.
constexpr int kEndlessTailSeconds = 60;

// Renders one file through the bundle, driven as a host drives it, then its
// tail. The output appears only once complete; on failure error says why, the
// file at the output's place is left as it was, and the function returns false.
bool renderFile(const RenderOptions& options, RenderReport& report, std::string& error);

}  // namespace plomir::tool
