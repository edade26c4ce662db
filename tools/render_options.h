#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace plomir::tool {

struct RenderOptions {
    std::string input;
    std::string output;
    std::string bundle;                 // empty: the default bundle
    std::string preset;                 // a material preset name, empty for none
    std::vector<std::string> settings;  // "Title=text", applied after the preset
    bool sample64 = false;
    int blockSize = 512;
    bool progress = true;
    double tailSeconds = -1.0;  // the longest tail after the input; negative: the plug-in's own
};

// The longest tail --tail accepts, in seconds.
constexpr double kLongestTailSeconds = 3600.0;

// A --tail value: a finite number of seconds from 0 to kLongestTailSeconds.
bool parseTailSeconds(const char* text, double& seconds);

// render's arguments into options. Returns -1 when the render should go
// ahead, otherwise the exit status, with any message already printed.
int parseRenderArguments(int argc, char** argv, RenderOptions& options);

void printRenderUsage(std::FILE* out);

}  // namespace plomir::tool
