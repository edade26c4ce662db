#pragma once

#include <string>
#include <vector>

namespace plomir::tool {

struct RenderOptions {
    std::string input;
    std::string output;
    std::string bundle;                 // empty: the default bundle
    std::string preset;                 // a material preset name, empty for none
    std::string presetFile;             // a .vstpreset whose Comp chunk sets all values first
    std::vector<std::string> settings;  // "Title=text", applied after the preset
    bool sample64 = false;
    int blockSize = 512;
    bool progress = true;
};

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
