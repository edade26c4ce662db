/*
 * Turns the render command's arguments into RenderOptions and holds its help text.
 * parseRenderArguments walks the list once, checks numbers as it meets them and collects whatever
 * is not an option as a file name. Mistakes are reported on stderr right there, so the caller only
 * has to pass on the exit code.
 */
#include "tools/render_options.h"

#include <cmath>
#include <cstdlib>

namespace plomir::tool {

// The whole text must be a number: "1.5" passes, while "1.5s" leaves a rest and "" gives strtod
// nothing to read. "inf" and "nan" do parse and are caught by isfinite. seconds changes only on
// success.
bool parseTailSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(value) || value < 0.0 || value > kLongestTailSeconds) return false;
    seconds = value;
    return true;
}

// The limits and defaults in this text are typed out, not taken from the checks or constants, so
// both must be changed together.
void printRenderUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: plomir render [options] INPUT.wav OUTPUT.wav\n"
                 "\n"
                 "Renders a mono or stereo sound file (8 to 192 kHz, 16/24/32-bit or float) through the\n"
                 "plug-in, loaded and driven as a host does. The output is a WAV file with the input's\n"
                 "rate, channels and sample format. It is written under a temporary name beside its\n"
                 "place and takes that place only when complete: an error, Ctrl-C or a kill leave the\n"
                 "file that was there as it was. An output that is the input (also through a link) is\n"
                 "refused.\n"
                 "\n"
                 "After the input ends the plug-in is fed silence, as a host bounces a tail, until a whole\n"
                 "block of output is exactly zero or the plug-in's reported tail has passed (a plug-in that\n"
                 "reports an endless tail gets 60 s).\n"
                 "\n"
                 "options:\n"
                 "  --preset NAME        material preset, e.g. \"GLASS TEETH\"\n"
                 "  --param NAME=TEXT    a parameter by its title, as typed in a host, e.g. \"Output=-6 dB\";\n"
                 "                       repeatable, applied after the preset\n"
                 "  --64                 64-bit processing (default 32-bit)\n"
                 "  --block N            samples per block, 1 to 8192 (default 512)\n"
                 "  --tail SECONDS       the longest tail instead of the plug-in's, 0 to 3600; 0 keeps the\n"
                 "                       input's length\n"
                 "  --bundle PATH        the bundle to load (default: searched as in plomir help)\n"
                 "  --quiet              no progress bar\n");
}

// argv starts at the first argument to parse, not at a program name. When the result is 0 or more,
// options may be only partly filled.
int parseRenderArguments(int argc, char** argv, RenderOptions& options) {
    std::vector<std::string> files;
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        // Moves k, captured by reference, onto the value so the loop does not take it for an
        // argument of its own. The value is taken as it stands, even with a leading dash.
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
            // Repeated settings pile up in the order given, whereas a repeated --preset keeps just
            // the last name.
            options.settings.push_back(v);
        } else if (arg == "--64") {
            options.sample64 = true;
        } else if (arg == "--block") {
            const char* v = value("--block");
            if (!v) return 2;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            // Text after the digits, as in "512x", is refused. An empty value parses as 0 and a
            // huge one is held at the limit of long, so the range check catches both.
            if (!end || *end || n < 1 || n > 8192) {
                std::fprintf(stderr, "plomir render: --block wants 1 to 8192, got \"%s\"\n", v);
                return 2;
            }
            options.blockSize = static_cast<int>(n);
        } else if (arg == "--tail") {
            const char* v = value("--tail");
            if (!v) return 2;
            if (!parseTailSeconds(v, options.tailSeconds)) {
                std::fprintf(stderr, "plomir render: --tail wants seconds from 0 to 3600, got \"%s\"\n", v);
                return 2;
            }
        } else if (arg == "--bundle") {
            const char* v = value("--bundle");
            if (!v) return 2;
            options.bundle = v;
        } else if (arg == "--quiet") {
            options.progress = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here; it counts as a file name.
            std::fprintf(stderr, "plomir render: unknown option %s\n\n", arg.c_str());
            printRenderUsage(stderr);
            return 2;
        } else {
            // Files may stand anywhere among the options: in "a.wav --64 b.wav" the first is the
            // input and the second the output.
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
