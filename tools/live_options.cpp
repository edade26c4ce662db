/*
 * Turns the words after "plomir live" into a LiveOptions and holds the help text. The parser goes
 * through the arguments once, left to right, writes each option into the caller's struct as it
 * meets it, and checks the port counts and the client name after that. Help goes to stdout when
 * asked for, and to stderr after an unknown argument.
 */
#include "tools/live_options.h"

namespace plomir::tool {

void printLiveUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: plomir live [options]\n"
                 "\n"
                 "Plays the plug-in in real time as a JACK client (also on PipeWire through pipewire-jack),\n"
                 "with ports in_1, in_2, out_1 and out_2, at the server's sample rate and period, and its\n"
                 "editor in a window of its own. Closing the window, Ctrl-C or SIGTERM end it. The\n"
                 "plug-in's state is restored at start and saved at the end; a preset, preset file or\n"
                 "--param given here applies on top of it. A state file that cannot be read back is\n"
                 "renamed to FILE.damaged-<time> and the program starts from the defaults.\n"
                 "\n"
                 "options:\n"
                 "  --preset NAME        material preset, e.g. \"GLASS TEETH\"\n"
                 "  --preset-file FILE   a .vstpreset of this plug-in\n"
                 "  --param NAME=TEXT    a parameter by its title, e.g. \"Output=-6 dB\"; repeatable\n"
                 "  --in PORT            a port to connect to in_1, then in_2 (default: the first physical\n"
                 "                       capture ports)\n"
                 "  --out PORT           a port out_1, then out_2 is connected to (default: the first\n"
                 "                       physical playback ports)\n"
                 "  --name CLIENT        the JACK client's name (default PLOMIR)\n"
                 "  --state FILE         where the state is kept (default\n"
                 "                       $XDG_CONFIG_HOME/plomir/live.vstpreset, else\n"
                 "                       ~/.config/plomir/live.vstpreset)\n"
                 "  --no-editor          no window; on a terminal, one line of meters a second\n"
                 "  --bundle PATH        the bundle to load (default: searched as in plomir help)\n"
                 "\n"
                 "Without a JACK server running it says how to start one, e.g. jackd -d dummy.\n");
}

// argv must begin with the first option, without program or command name, since the loop starts at
// 0. Fields are written as they are read, so after a status of 0 or 2 the struct may be half
// filled.
int parseLiveArguments(int argc, char** argv, LiveOptions& options) {
    for (int k = 0; k < argc; ++k) {
        const std::string arg = argv[k];
        // Takes the next word whatever it looks like: "--preset --no-editor" makes "--no-editor"
        // the preset name and leaves the editor on. Moving k keeps the loop from reading the value
        // again as an option.
        auto value = [&](std::string& into) {
            if (k + 1 >= argc) {
                std::fprintf(stderr, "plomir live: %s needs a value\n", arg.c_str());
                return false;
            }
            into = argv[++k];
            return true;
        };
        std::string text;
        // Ends the parse at once, so words after --help are not checked, while a bad word before
        // it has already returned 2.
        if (arg == "--help" || arg == "-h") {
            printLiveUsage(stdout);
            return 0;
        } else if (arg == "--no-editor") {
            options.editor = false;
        } else if (arg == "--preset" || arg == "--preset-file" || arg == "--param" || arg == "--in" ||
                   arg == "--out" || arg == "--name" || arg == "--state" || arg == "--bundle") {
            if (!value(text)) return 2;
            // A repeated option of one value keeps the last, while --param, --in and --out gather
            // theirs in order: "--in a --in b" gives inputs[0] = a, inputs[1] = b.
            if (arg == "--preset") options.preset = text;
            if (arg == "--preset-file") options.presetFile = text;
            if (arg == "--param") options.settings.push_back(text);
            if (arg == "--in") options.inputs.push_back(text);
            if (arg == "--out") options.outputs.push_back(text);
            if (arg == "--name") options.name = text;
            if (arg == "--state") options.state = text;
            if (arg == "--bundle") options.bundle = text;
        } else {
            std::fprintf(stderr, "plomir live: unknown argument %s\n\n", arg.c_str());
            printLiveUsage(stderr);
            return 2;
        }
    }
    if (options.inputs.size() > 2 || options.outputs.size() > 2) {
        std::fprintf(stderr, "plomir live: at most two --in and two --out ports\n");
        return 2;
    }
    // An empty name comes from --name "", as the struct starts with a default.
    if (options.name.empty()) {
        std::fprintf(stderr, "plomir live: --name wants a client name\n");
        return 2;
    }
    // No exit status above is negative, so the caller can tell going ahead from a finished run.
    return -1;
}

}  // namespace plomir::tool
