#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace plomir::tool {

struct LiveOptions {
    std::string bundle;                 // empty: the default bundle
    std::string preset;                 // a material preset name, empty for none
    std::string presetFile;             // a .vstpreset applied over the restored state
    std::vector<std::string> settings;  // "Title=text", applied last
    std::vector<std::string> inputs;    // ports connected to in_1, in_2
    std::vector<std::string> outputs;   // ports out_1, out_2 are connected to
    std::string name = "PLOMIR";        // the JACK client's name
    std::string state;                  // empty: defaultStatePath()
    bool editor = true;
};

// live's arguments into options. Returns -1 when the program should go
// ahead, otherwise the exit status, with any message already printed.
int parseLiveArguments(int argc, char** argv, LiveOptions& options);

void printLiveUsage(std::FILE* out);

}  // namespace plomir::tool
