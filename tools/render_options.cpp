#include "tools/render_options.h"

#include <cstdlib>

namespace plomir::tool {

void printRenderUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: plomir render [options] INPUT.wav OUTPUT.wav\n"
                 "\n"
                 "Renders a mono or stereo sound file (8 to 192 kHz, 16/24/32-bit or float) through the\n"
                 "plug-in, loaded and driven as a host does. The output is a WAV file with the input's\n"
                 "rate, channels and sample format.\n"
                 "\n"
                 "options:\n"
                 "  --preset NAME        material preset, e.g. \"GLASS TEETH\"\n"
                 "  --param NAME=TEXT    a parameter by its title, as typed in a host, e.g. \"Output=-6 dB\";\n"
                 "                       repeatable, applied after the preset\n"
                 "  --64                 64-bit processing (default 32-bit)\n"
                 "  --block N            samples per block, 1 to 8192 (default 512)\n"
                 "  --bundle PATH        the bundle to load (default: installed, else this build's)\n"
                 "  --quiet              no progress bar\n");
}

int parseRenderArguments(int argc, char** argv, RenderOptions& options) {
    std::vector<std::string> files;
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        auto value = [&](const char* what) -> const char* {
            if (k + 1 >= argc) {
                std::fprintf(stderr, "plomir render: %s needs a value\n", what);
                return nullptr;
            }
            return argv[++k];
        };
        if (arg == "--help" || arg == "-h") {
            printRenderUsage(stdout);
            return 0;
        } else if (arg == "--preset") {
            const char* v = value("--preset");
            if (!v) return 2;
            options.preset = v;
        } else if (arg == "--param") {
            const char* v = value("--param");
            if (!v) return 2;
            options.settings.push_back(v);
        } else if (arg == "--64") {
            options.sample64 = true;
        } else if (arg == "--block") {
            const char* v = value("--block");
            if (!v) return 2;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (!end || *end || n < 1 || n > 8192) {
                std::fprintf(stderr, "plomir render: --block wants 1 to 8192, got \"%s\"\n", v);
                return 2;
            }
            options.blockSize = static_cast<int>(n);
        } else if (arg == "--bundle") {
            const char* v = value("--bundle");
            if (!v) return 2;
            options.bundle = v;
        } else if (arg == "--quiet") {
            options.progress = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "plomir render: unknown option %s\n\n", arg.c_str());
            printRenderUsage(stderr);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        printRenderUsage(stderr);
        return 2;
    }
    options.input = files[0];
    options.output = files[1];
    return -1;
}

}  // namespace plomir::tool
